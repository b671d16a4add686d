// Decodes a token dictionary: classes of rising height, each of symbols of rising width.
#include <utility>

#include "imagelib/codecs/token/bitmap.h"
#include "imagelib/codecs/token/page_code.h"
#include "imagelib/codecs/token/token_decoder.h"
#include "imagelib/codecs/token/value_codes.h"

namespace mrc {
namespace {

using enum IpwResult;
using namespace token;

// Reads a dictionary into the symbol store in one pass. After the header come classes up to an end
// mark; each lists the width steps and use counts of its symbols up to an end mark of its own,
// followed by one bitmap with those symbols side by side. Symbols are therefore added first, with
// their x in that bitmap, and receive its plane once it has been read.
IpwResult grow(int32_t& size, int64_t step) {
  if (!std::in_range<int32_t>(size + step)) return kDecodeError;
  size += static_cast<int32_t>(step);
  return kOk;
}

class DictionaryReader {
 public:
  DictionaryReader(IPWState* state, TCCompressionInfo& store, Bytes data)
      : state_(state), store_(store), bits_(data) {}

  IpwResult read() {
    MRC_TRY(readHeader());
    int32_t height = 0;
    while (!takeCode(bits_, kEndMark)) {
      int64_t step = 0;
      MRC_TRY(readValue(bits_, kSizeSteps, &step));
      // The step is stored less one: a first step of 0 gives height 1, and a step of 2 after it
      // gives height 4.
      MRC_TRY(grow(height, step + 1));
      MRC_TRY(readClass(height));
    }
    return kOk;
  }

 private:
  IpwResult readHeader() {
    uint32_t unused = 0;
    MRC_TRY(ip_readTCInteger(bits_, &unused));
    MRC_TRY(nextCode(bits_));
    codeSet_ = bits_.read(1);
    if (codeSet_ == 0) {
      // Symbols used once now take part in the page code too, so a table built without them is
      // dropped and preparePageCodes derives another.
      store_.onlyRepeatedSymbols = false;
      store_.pageCodes = {};
    }
    return kOk;
  }

  IpwResult readClass(int32_t height) {
    const size_t first = store_.symbols.size();
    Size size = {0, height};
    MRC_TRY(readSymbols(size));
    Bitmap bitmap;
    MRC_TRY(grantBitmap(size));
    MRC_TRY(readBitmap(size, bitmap));
    // A class without symbols still has its bitmap read, which moves bits_ past it, but nothing
    // would refer to the memory.
    if (store_.symbols.size() == first) return kOk;
    // The planes handed out below point into this memory, so the store has to own it.
    if (!store_.bitmaps.push(std::move(bitmap.words))) return kOutOfMemory;
    for (TCSymbol* symbol : store_.symbols.span().subspan(first)) symbol->bitmap = bitmap.plane;
    return kOk;
  }

  // Widens the class by each of its symbols.
  IpwResult readSymbols(Size& classSize) {
    int32_t width = 0;
    while (!takeCode(bits_, kEndMark)) {
      int64_t step = 0;
      int64_t useCount = 0;
      MRC_TRY(readValue(bits_, kSizeSteps, &step));
      MRC_TRY(readValue(bits_, kUseCounts[codeSet_], &useCount));
      const int32_t x = classSize.width;
      // Steps of 5 and 2 give symbols 5 and 7 wide, at x 0 and 5 of a class 12 wide.
      MRC_TRY(grow(width, step));
      MRC_TRY(grow(classSize.width, width));
      // The page code takes 2N + 1 nodes numbered in 16 bits, so N ends at 32767.
      if (store_.symbols.size() >= kMostSymbols) return kInvalidParameter;
      MRC_TRY(ip_addTCSymbol(store_, {width, classSize.height}));
      // ip_buildHuffmanCodeLengths keeps leaves of weight 0 out of its tree, hence at least 1.
      store_.symbols.back()->useCount = std::max<int64_t>(useCount, 1);
      store_.symbols.back()->bitmapX = x;
    }
    return kOk;
  }

  // A few bits can fill a huge bitmap, so all those of a store together get no more than 2 GB.
  IpwResult grantBitmap(Size size) {
    const int64_t total = store_.bitmapBytes + wordsFor(size.width, 1) * kWordBytes * size.height;
    if (!std::in_range<int32_t>(total)) return kOutOfMemory;
    store_.bitmapBytes = total;
    return kOk;
  }

  IpwResult readBitmap(Size size, Bitmap& bitmap) {
    uint32_t codedBytes = 0;
    MRC_TRY(ip_readTCInteger(bits_, &codedBytes));
    ByteReader in(bits_.data(), std::endian::big);
    in.skip(bits_.bytesBegun());
    const Bytes coded = in.take(codedBytes);
    if (!in.ok()) return kBufferOverflow;
    // A byte count of 0 stands for plain rows, whose length follows from the size.
    if (coded.empty()) {
      MRC_TRY(readPlainBitmap(in, size, *store_.allocator, bitmap));
    } else {
      MRC_TRY(i_initMMRState(mmr_, state_->records(), size.width));
      MRC_TRY(readCodedBitmap(mmr_, coded, size, *store_.allocator, bitmap));
    }
    // Codes go on at the byte after the bitmap, so the bit reader starts afresh there.
    bits_ = BitReader(in.rest());
    return kOk;
  }

  IPWState* state_;
  TCCompressionInfo& store_;
  BitReader bits_;
  uint32_t codeSet_ = 0;
  MMRState mmr_;
};

}  // namespace

IpwResult i_decodeTCSymbols(IPWState* state, TCCompressionInfo& store, Bytes data,
                            int32_t dictionary, uint32_t mode) {
  if (!data.data()) return kInvalidParameter;
  if (mode == 0) return kNotImplemented;
  MRC_TRY(ip_setTCDictionary(&store, dictionary));
  return DictionaryReader(state, store, data).read();
}

}  // namespace mrc
