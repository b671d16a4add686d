// The thresholding drivers, and those of their line kernels that are not left out.
#include "imagelib/ops/thresholding.h"

#include "imagelib/ops/left_out.h"
#include "imagelib/ops/rescale.h"

namespace mrc {
namespace {

using enum IpwResult;

// kernelFor compares against this value, for which there is a kernel of its own.
constexpr uint32_t kMiddleGray = 128;

using TableMaker = IpwResult (*)();

// Whether a driver zeroes each line's last word beyond the width.
enum class Padding { kKept, kCleared };
using enum Padding;

// Makes each word of a line as place(gathered). resultOf(i) has the results for source word i in
// the top `bits` bits of each of its pixels.
template <typename ResultOf, typename Place>
void gatherLine(uint32_t* line, int32_t width, int32_t sourceDepth, int32_t bits, ResultOf resultOf,
                Place place) {
  // Counted in source words. At depth 8 and one result bit, a width of 100 has 25 source words and
  // yields 4 output words, from 8, 8, 8 and 1 of them.
  const int64_t sourceWords = wordsFor(width, sourceDepth);
  // The inner loop advances i, by up to sourceDepth / bits words for each output word.
  for (int64_t i = 0; i < sourceWords;) {
    uint32_t gathered = 0;
    // Each further source word is shifted by `bits` more, so its results land in positions the
    // earlier ones left at zero. This holds only if resultOf clears all but the top `bits` bits of
    // each pixel. When the line ends within a group, the remaining positions stay zero.
    for (int shift = 0; shift < sourceDepth && i < sourceWords; shift += bits) {
      gathered |= resultOf(i++) >> shift;
    }
    *line++ = place(gathered);
  }
}

// Index 0 is the most significant byte: for 0x12345678 it gives 0x12, and index 3 gives 0x78.
constexpr uint8_t byteOf(uint32_t word, int index) { return word >> (kWordBits - 8 * (index + 1)); }

// Gathered bits are not yet in pixel order. From depth 8, the top byte holds the result of the top
// pixel of eight source words, and these belong four places apart in the output. The returned
// function refers to `tables`, which must outlive it.
auto placeThrough(const BinarizationTables& tables) {
  return [&tables](uint32_t gathered) {
    uint32_t word = 0;
    for (int i = 0; i < kWordBytes; ++i) word |= tables[i][byteOf(gathered, i)];
    return word;
  };
}

template <typename MakeLine>
IpwResult driveLines(const ThresholdJob& job, TableMaker makeTables, Padding padding,
                     MakeLine makeLine) {
  const int32_t width = job.source.width;
  // This comes before the table test, so a job without columns succeeds even when it has no
  // tables.
  if (width < 1) return kOk;
  // Only the first table is tested, so a caller that fills it must supply the others its kernel
  // reads. Without it the maker's answer is returned and no line is touched.
  if (!job.tables[0]) return makeTables();
  for (int32_t y = 0; y < job.source.height; ++y) {
    uint32_t* line = job.destination.words(y);
    makeLine(y, line);
    // Kernels write whole words, so the last one can carry results for bits beyond the width. The
    // depth is fixed at 1, so kCleared suits one-bit output only.
    if (padding == kCleared) clearBeyondWidth(line, width, 1);
  }
  return kOk;
}

IpwResult drive(const ThresholdJob& job, TableMaker makeTables, Padding padding,
                void (*leftOutKernel)()) {
  return driveLines(job, makeTables, padding, [&](int32_t, uint32_t*) { leftOutKernel(); });
}

// Both band-pass drivers clear the padding, the plain one as well as the inverted one.
IpwResult driveBandPass(const ThresholdJob& job, TableMaker makeTables, ValueBand band) {
  return driveLines(job, makeTables, kCleared, [&](int32_t y, uint32_t* line) {
    ip_4bppBandPassLine(job.source.words(y), line, job.source.width, band, job.tables);
  });
}

auto kernelFor(uint32_t threshold) {
  return threshold == kMiddleGray ? ip_toBinary128Line : ip_toBinaryThreshLine;
}

}  // namespace

void ip_4To2bppLine(const uint32_t* source, uint32_t* line, int32_t width, const uint32_t* table) {
  // The mask keeps the upper two bits of each 4-bit pixel: 1011 becomes 1000. The next source
  // word's pairs then fit into the two low bits that were cleared.
  const auto highPairs = [&](int64_t i) { return source[i] & 0xCCCC'CCCC; };
  gatherLine(line, width, 4, 2, highPairs, [&](uint32_t gathered) {
    uint32_t word = 0;
    // Byte i holds pixels 2i and 2i + 1 of both source words. In the output these start 4i bits
    // further right than for byte 0, so one table shifted by 4 * i replaces four.
    for (int i = 0; i < kWordBytes; ++i) word |= table[byteOf(gathered, i)] >> 4 * i;
    return word;
  });
}

void ip_8bppThreshImageLine(const uint32_t* source, const uint32_t* thresholds, uint32_t* line,
                            int32_t width, const BinarizationTables& tables) {
  // Halving frees the top bit of each byte, which a subtraction that goes below 0 then borrows.
  constexpr uint32_t kTopBits = 0x8080'8080;
  const auto reaches = [&](int64_t i) {
    // Shifting the word moves each byte's low bit into its neighbour's top bit; the OR and the
    // mask override that. Each byte is then at least 128 less at most 127, so no borrow reaches
    // the next byte. Pixel 100 against 101 gives 178 - 50 = 128 and sets the bit; 99 against 100
    // gives 177 - 50 = 127 and does not.
    return ((source[i] >> 1 | kTopBits) - (thresholds[i] >> 1 & ~kTopBits)) & kTopBits;
  };
  gatherLine(line, width, 8, 1, reaches, placeThrough(tables));
}

void ip_4bppBandPassLine(const uint32_t* source, uint32_t* line, int32_t width, ValueBand band,
                         const BinarizationTables& tables) {
  const auto inBand = [&](int64_t i) {
    uint32_t bits = 0;
    for (int shift = 0; shift < kWordBits; shift += 4) {
      const uint32_t pixel = source[i] >> shift & lowBits(4);
      // The result goes in the pixel's top bit, where gatherLine expects it. A band of 3 to 5
      // accepts 3, 4 and 5; one whose low exceeds its high accepts nothing.
      if (pixel >= band.low && pixel <= band.high) bits |= 0x8U << shift;
    }
    return bits;
  };
  // Four source words of eight pixels make one output word of 32 bits.
  gatherLine(line, width, 4, 1, inBand, placeThrough(tables));
}

// The plain and inverted drivers of a pair share a kernel. They differ in the table maker and in
// the padding, which only the inverted one clears.
IpwResult i_toBinary128(const ThresholdJob& job) {
  return drive(job, i_makeBinarizationTables, kKept, ip_toBinary128Line);
}
IpwResult i_toBinaryInv128(const ThresholdJob& job) {
  return drive(job, i_makeInvBinarizationTables, kCleared, ip_toBinary128Line);
}
IpwResult i_toBinaryThresh(const ThresholdJob& job, uint32_t threshold) {
  return drive(job, i_makeBinarizationTables, kKept, kernelFor(threshold));
}
IpwResult i_toBinaryInvThresh(const ThresholdJob& job, uint32_t threshold) {
  return drive(job, i_makeInvBinarizationTables, kCleared, kernelFor(threshold));
}
IpwResult i_toBinaryBandPass(const ThresholdJob& job) {
  return drive(job, i_makeBinarizationTables, kKept, ip_toBinaryBandPassLine);
}
IpwResult i_toBinaryInvBandPass(const ThresholdJob& job) {
  return drive(job, i_makeInvBinarizationTables, kCleared, ip_toBinaryBandPassLine);
}
IpwResult i_toBinaryFrom2bpp(const ThresholdJob& job) {
  return drive(job, i_make2To1BinarizationTables, kKept, ip_toBinaryFrom2bppLine);
}
IpwResult i_toBinaryInvFrom2bpp(const ThresholdJob& job) {
  return drive(job, i_make2To1InvBinarizationTables, kCleared, ip_toBinaryFrom2bppLine);
}
IpwResult i_toBinaryFrom4bpp(const ThresholdJob& job) {
  return drive(job, i_make4To1BinarizationTables, kKept, ip_toBinaryFrom4bppLine);
}
IpwResult i_toBinaryInvFrom4bpp(const ThresholdJob& job) {
  return drive(job, i_make4To1InvBinarizationTables, kCleared, ip_toBinaryFrom4bppLine);
}
IpwResult i_toBinaryFrom4bppThresh(const ThresholdJob& job) {
  return drive(job, i_make4To1BinarizationTables, kKept, ip_toBinaryFrom4bppThreshLine);
}
IpwResult i_toBinaryInvFrom4bppThresh(const ThresholdJob& job) {
  return drive(job, i_make4To1InvBinarizationTables, kCleared, ip_toBinaryFrom4bppThreshLine);
}
// The padding is kept because the clearing in driveLines counts one-bit pixels, and this output
// has two bits each.
IpwResult i_toTwoBitsPerPixel(const ThresholdJob& job) {
  return drive(job, i_make2bppBinarizationTables, kKept, ip_toTwoBitsPerPixelLine);
}
IpwResult i_toBinaryFrom4bppBandPass(const ThresholdJob& job, ValueBand band) {
  return driveBandPass(job, i_make4To1BinarizationTables, band);
}
IpwResult i_toBinaryInvFrom4bppBandPass(const ThresholdJob& job, ValueBand band) {
  return driveBandPass(job, i_make4To1InvBinarizationTables, band);
}

IpwResult i_4bppToTwoBitsPerPixel(const ThresholdJob& job) {
  // The table tested by driveLines is the only one used, so the other three may be null.
  return driveLines(job, i_make4To2bppBinarizationTable, kKept, [&](int32_t y, uint32_t* line) {
    ip_4To2bppLine(job.source.words(y), line, job.source.width, job.tables[0]);
  });
}

IpwResult i_toBinaryByThresholdImage(const IPWState& state, const ThresholdJob& job,
                                     const PlaneView& thresholds, bool inverted) {
  const PlaneView& source = job.source;
  // An empty source is settled first, and succeeds even if the threshold plane is empty too.
  // Otherwise an empty threshold plane is an error, as it has no value to replicate.
  if (boxOf(source.size()).empty()) return kOk;
  if (boxOf(thresholds.size()).empty()) return kInvalidParameter;
  const TableMaker makeTables = inverted ? i_makeInvBinarizationTables : i_makeBinarizationTables;

  const Scaling scaling = scalingBetween(thresholds.size(), source.size());
  ColumnMap map;
  // Maps each source column to a threshold column, once for all rows.
  MRC_TRY(map.build(state.records(), thresholds, source.width,
                    [&](int32_t x) { return scaling.x.sourceIndex(x); }));
  Buffer<uint32_t> scaled;
  // One row, overwritten for each line. It is as long as a source row because the kernel reads
  // both word for word at the same index.
  if (!scaled.allocate(state.records(), source.wordsPerRow())) return kOutOfMemory;
  // The tables are tested only in here, after the map and the buffer have been made.
  return driveLines(job, makeTables, kCleared, [&](int32_t y, uint32_t* line) {
    map.mapRow(thresholds.row(scaling.y.sourceIndex(y)), reinterpret_cast<uint8_t*>(scaled.data()));
    ip_8bppThreshImageLine(source.words(y), scaled.data(), line, source.width, job.tables);
  });
}

}  // namespace mrc
