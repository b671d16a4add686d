// Writes Huffman-coded JBIG2 (ITU-T T.88) segments: symbol dictionaries and text regions.
//
//   codedImage(text, Coding::kJbig2, {{jbig2::streamOf(text).write()}})
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "tests/support/bit_writer.h"
#include "tests/support/picture.h"
#include "tests/support/token_encoder.h"

namespace mrc::test::jbig2 {

enum Type {
  kDictionary = 0,
  kIntermediateText = 4,
  kText = 6,
  kLosslessText = 7,
  kIntermediateGeneric = 36,
  kGeneric = 38,
  kPageInfo = 48,
  kEndOfPage = 49,
  kEndOfStripe = 50,
  kEndOfFile = 51,
  kProfiles = 52,
  kTables = 53,
};
enum Operator { kOr, kAnd, kXor, kXnor, kReplace };
enum Corner { kBottomLeft, kTopLeft, kBottomRight, kTopRight };

inline constexpr std::nullopt_t kOob = std::nullopt;

struct Table {
  struct Line {
    int prefix = 0;
    int range = 0;
  };

  static Table standard(int number);
  // The same codes, but carried by a tables segment.
  static Table custom(int number);

  void put(BitWriter& out, std::optional<int64_t> value) const;
  // The data of a tables segment.
  ByteString write() const;

  int32_t low = 0;
  std::vector<Line> lines;  // Adjoining ranges from `low` on.
  int lowerPrefix = 0;      // 0: no such line.
  int upperPrefix = 0;
  int oobPrefix = 0;
  int number = 0;  // Of a standard table.
};

struct Segment {
  ByteString write() const;

  int type = 0;
  ByteString data;
  std::vector<uint32_t> referred;
  uint32_t number = 0;
  bool retain = true;
  uint32_t page = 1;
  std::optional<uint32_t> claimedLength;  // Written in place of the true one.
};

struct DictionaryOptions {
  bool rawBitmaps = false;  // Else MMR.
  Table deltaHeight = Table::standard(4);
  Table deltaWidth = Table::standard(2);
  Table bitmapSize = Table::standard(1);
  std::vector<uint32_t> imports;  // Dictionaries, by their segment numbers.
  // Of symbols not exported and exported in turn, imported ones first. Empty: all the new ones.
  std::vector<uint32_t> exportRuns;
};

struct TextOptions {
  Corner corner = kTopLeft;
  bool transposed = false;
  int logStripSize = 0;
  int sOffset = 0;
  Operator symbolOperator = kOr;
  bool defaultPixel = false;
  Operator regionOperator = kOr;
  Table firstS = Table::standard(6);
  Table deltaS = Table::standard(8);
  Table deltaT = Table::standard(11);
};

// Each method adds a segment, after those of any custom tables, and gives its number.
struct Stream {
  uint32_t add(int type, ByteString data = {}, std::vector<uint32_t> referred = {});
  // Stripes of at most `stripeRows` rows, when that is not 0. A height of -1 is T.88's unknown one,
  // which end-of-stripe segments settle.
  uint32_t addPage(Size size, bool defaultPixel = false, int stripeRows = 0);
  uint32_t addEndOfStripe(int lastRow);
  // The symbols keep their order, so the tables must have codes for the steps between their sizes.
  uint32_t addDictionary(const std::vector<Picture>& symbols,
                         const DictionaryOptions& options = {});
  // `symbols` are those that the dictionaries export. Positions count from the region's corner.
  uint32_t addText(Box region, const std::vector<uint32_t>& dictionaries,
                   const std::vector<Picture>& symbols,
                   const std::vector<TokenPlacement>& placements, const TextOptions& options = {});
  uint32_t addGeneric(const Picture& picture, Point at = {}, Operator op = kOr);

  // Segments `first` to `last`, or all from `first` on.
  ByteString write(size_t first = 0, std::optional<size_t> last = {}) const;

  std::vector<Segment> segments;
  uint32_t nextNumber = 0;
};

// The plain rule for drawing `source` at `at`, by the number that T.88 gives the operator.
void combine(Picture& destination, const Picture& source, Point at, int op = kOr);

ByteString regionInfo(Box region, Operator op = kOr);

// A dictionary of the picture's connected components, page information and one text region.
Stream streamOf(const Picture& picture, const TextOptions& text = {},
                const DictionaryOptions& dictionary = {});

}  // namespace mrc::test::jbig2
