// Codes bitonal pages with the token code: dictionaries of symbols, and where each page shows them.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "tests/support/picture.h"

namespace mrc::test {

struct TokenPlacement {
  int symbol = 0;
  int x = 0;  // Of the symbol's top left corner.
  int y = 0;
};

// One page stream. For a strip of a taller image the positions count from the strip's top, but the
// height is that of the whole image.
struct TokenPage {
  int width = 0;
  int height = 0;
  std::vector<TokenPlacement> placements;
};

struct TokenText {
  std::vector<Picture> symbols;
  std::vector<TokenPage> pages;
};

// A page for each picture. Their connected components are the symbols; equal ones are shared.
TokenText tokenise(const std::vector<Picture>& pictures);

struct TokenOptions {
  // The symbols are dealt out in turn to dictionaries with these numbers.
  std::vector<uint32_t> dictionaryNumbers = {0};
  int codeSet = 0;          // Of the use counts: 0 or 1.
  bool rawBitmaps = false;  // Else T.6.
  bool eofb = false;        // After each T.6 bitmap.

  int stripSize = 1;       // 1, 2 or 4.
  int sOffset = 0;         // 0 to 15.
  int firstSTable = 0;     // 0 or 1.
  int sStepTable = 0;      // 0 to 2.
  int stripStepTable = 0;  // 0 to 2.
  bool transposed = false;
  bool keepOrder = false;  // Within a strip, do not sort the instances along it.
};

// Bare streams. Every page needs all the dictionaries loaded, and no others.
struct TokenStreams {
  std::vector<ByteString> dictionaries;  // In the order of TokenOptions::dictionaryNumbers.
  std::vector<ByteString> pages;
};

TokenStreams encodeTokens(const TokenText& text, const TokenOptions& options = {});

// The streams as QDCF stores them: a shared data item, and a strip that names such items.
ByteString tokenDictionaryBlock(const ByteString& dictionary, std::endian order);
ByteString tokenStrip(const ByteString& page, const std::vector<uint32_t>& dictionaryNumbers,
                      std::endian order);

}  // namespace mrc::test
