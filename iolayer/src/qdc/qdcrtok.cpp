// Token-coded QDCF strips, and the shared dictionaries that they name.
#include <algorithm>

#include "imagelib/codecs/token/token_decoder.h"
#include "iolayer/src/qdc/decoding.h"

namespace mrc {
namespace {

using enum IoResult;
using tiff::fromLibrary;

// The document only ever holds a complete store, since a part of one would give other codes.
IoResult useDictionaries(IPWState* state, QdcDocument& document, Buffer<uint32_t>& numbers) {
  if (document.tokens && std::ranges::equal(numbers, document.dictionaries)) return kOk;
  ip_destroyTCInfo(&document.tokens);

  Owned<TCCompressionInfo> store;
  MRC_TRY(fromLibrary(ip_createTCInfo(document.file.allocator(), &store)));
  const tiff::File& file = document.file;
  const uint64_t before = file.bytesRequested();
  for (const uint32_t number : numbers) {
    MRC_TRY(qdcTokLoadDictionary(state, document, number, *store));
    if (!file.justifies(file.bytesRequested() - before)) return kCorrupt;
  }
  document.tokens = std::move(store);
  document.dictionaries = std::move(numbers);
  return kOk;
}

}  // namespace

IoResult qdcTokParseStripRefs(const tiff::Image& image, Bytes strip, IoStripRefs* refs) {
  if (strip.size() < tiff::kBarePrefixBytes - 1) return kInvalidParameter;
  ByteReader prefix = image.file.fieldsOf(strip.subspan(1));
  const uint32_t length = prefix.u32();
  MRC_TRY(readSharedNumbers(image.file, prefix, &refs->numbers));
  refs->payload = prefix.take(length);
  return prefix.ok() ? kOk : kCorrupt;
}

IoResult qdcTokLoadDictionary(IPWState* state, QdcDocument& document, uint32_t number,
                              TCCompressionInfo& store) {
  tiff::Extent item;
  IoSharedData dictionary;
  MRC_TRY(qdcLocateSharedItem(document, number, &item));
  MRC_TRY(readSharedItem(document.file, item, tiff::FirstCheck::kFlag, &dictionary));
  return fromLibrary(i_decodeTCSymbols(state, store, dictionary.data(),
                                       static_cast<int32_t>(number), kTCDictionaryMode));
}

IoResult qdcDecodeTokenStrip(tiff::Image& image, Bytes strip, const tiff::Band& band) {
  IPWState* state = image.work->state;
  QdcDocument& document = qdcDocumentOf(image.page);
  IoStripRefs refs;
  MRC_TRY(qdcTokParseStripRefs(image, strip, &refs));
  const bool blank = refs.numbers.empty() || band.first().depth != 1;
  if (!blank) MRC_TRY(useDictionaries(state, document, refs.numbers));

  qdcClearPixrRegion(band);
  if (blank) return kOk;
  // The stream is coded for a page as high as the whole image, of which the strip is the top.
  return fromLibrary(
      i_decodeTCPage(state, *document.tokens, refs.payload, image.desc.size, band.first()));
}

}  // namespace mrc
