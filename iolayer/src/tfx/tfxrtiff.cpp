// From a TIFF-FX file's IFDs to tags and image descriptions.
#include <algorithm>
#include <initializer_list>

#include "iolayer/src/tfx/jpeg_tables.h"
#include "iolayer/src/tfx/model.h"
#include "iolayer/src/tiff/description.h"

namespace mrc {
namespace {

using enum IoResult;
using tiff::check;
using tiff::FieldType;
using tiff::keep;
using tiff::TagValue;

constexpr uint16_t kNewSubfileTypeTag = 254;
constexpr uint16_t kGlobalParametersTag = 400;
constexpr uint16_t kImageLayerTag = 34732;
// A file has one. The limit ends a chain of them that loops, and a nest that never ends.
constexpr int kMaxGlobalIfds = 100;

constexpr uint32_t kJbig2VariantBit = 4;
constexpr uint16_t kUnitCentimetre = 3;
constexpr double kInchesPerCentimetre = 0.39370855400784843;

template <typename T>
bool isAmong(T value, std::initializer_list<T> values) {
  return std::ranges::find(values, value) != values.end();
}

IoResult keepFillOrder(const TagValue& value, TfxTagSet& tags) {
  MRC_TRY(readInto(value, tags.fillOrder));
  return isAmong<int>(tags.fillOrder.value_or(1), {1, 2}) ? kOk : kUnsupported;
}

IoResult keepJpegTables(const TagValue& value, TfxTagSet& tags) {
  if (value.entry.count <= kEmptyJpegBytes) return kOk;
  MRC_TRY(value.readAll(tags.jpegTables));
  return trimJpegTables(value.file.allocator(), tags.jpegTables);
}

IoResult keepDecode(const TagValue& value, TfxTagSet& tags) {
  const bool valid =
      value.entry.type == FieldType::kSignedRational && isAmong(value.entry.count, {2U, 6U});
  return valid ? value.readAll(tags.decode) : kCorrupt;
}

IoResult keepDefaultImageColor(const TagValue& value, TfxTagSet& tags) {
  const bool valid =
      value.entry.type == FieldType::kShort && isAmong(value.entry.count, {1U, 3U, 4U});
  return valid ? value.readAll(tags.defaultImageColor) : kCorrupt;
}

IoResult keepYCbCrPositioning(const TagValue& value, TfxTagSet& tags) {
  MRC_TRY(readInto(value, tags.yCbCrPositioning));
  return tags.yCbCrPositioning.value_or(1) == 1 ? kOk : kWarning;
}

IoResult keepStripRowCounts(const TagValue& value, TfxTagSet& tags) {
  if (value.entry.count != 0) tags.strips.count = value.entry.count;
  return value.readAll(tags.stripRowCounts);
}

IoResult keepFillColor(const TagValue& value, TfxTagSet& tags) {
  using enum FieldType;
  const bool valid = isAmong(value.entry.type, {kByte, kShort, kSignedLong}) &&
                     value.entry.count == tags.samplesPerPixel.value_or(1);
  return valid ? value.readAll(tags.fillColor) : kCorrupt;
}

IoResult keepImageLayer(const TagValue& value, TfxTagSet& tags) {
  if (value.entry.count != tags.imageLayer.size()) return kCorrupt;
  MRC_TRY(readInto(value, tags.imageLayer));
  return tags.imageLayer[0] != 0 && tags.imageLayer[1] != 0 ? kOk : kCorrupt;
}

constexpr tiff::TagRule kRules[] = {
    {263, keep<&TfxTagSet::threshholding>},
    {266, keepFillOrder},
    {269, check<Buffer<char>>},  // DocumentName.
    {270, keep<&TfxTagSet::description>},
    {274, keep<&TfxTagSet::orientation>},
    {292, keep<&TfxTagSet::t4Options>},
    {293, keep<&TfxTagSet::t6Options>},
    {296, keep<&TfxTagSet::resolutionUnit>},
    {297, check<std::array<uint16_t, 2>>},  // PageNumber.
    {305, keep<&TfxTagSet::software>},
    {306, check<Buffer<char>>},  // DateTime.
    {315, keep<&TfxTagSet::artist>},
    {316, keep<&TfxTagSet::artist>},  // HostComputer.
    {317, keep<&TfxTagSet::predictor>},
    {337, check<Buffer<char>>},  // TargetPrinter.
    {347, keepJpegTables},
    {401, check<uint32_t>},  // ProfileType.
    {402, keep<&TfxTagSet::faxProfile>},
    {403, check<uint32_t>},                 // CodingMethods.
    {404, check<std::array<uint32_t, 4>>},  // VersionYear.
    {405, check<uint32_t>},                 // ModeNumber.
    {406, check<uint32_t>},
    {433, keepDecode},
    {434, keepDefaultImageColor},
    {435, check<uint32_t>},
    {436, keep<&TfxTagSet::jbig2Options>},
    {437, keep<&TfxTagSet::sharedDirectory>},
    {529, keep<&TfxTagSet::yCbCrCoefficients>},
    {530, keep<&TfxTagSet::yCbCrSubSampling>},
    {531, keepYCbCrPositioning},
    {532, keep<&TfxTagSet::referenceBlackWhite>},
    {559, keepStripRowCounts},
    {34687, check<uint32_t>},
    {34688, check<uint32_t>},
    {34689, keep<&TfxTagSet::sharedDirectory>},
    {34690, keep<&TfxTagSet::jbig2Options>},
    {34693, keep<&TfxTagSet::privateText>},
    {34694, keep<&TfxTagSet::maskIfd>},
    {34700, keepFillColor},
    {34731, check<uint32_t>},
    {34732, keepImageLayer},
    {34734, keep<&TfxTagSet::documentProperty>},
};

// The tags of the global IFDs count as the image's own.
IoResult mergeGlobalParameters(TfxImage& image, const tiff::Entry& entry, int& globalsLeft) {
  uint32_t offset = 0;
  MRC_TRY(tfxReadTagValue(image.file, entry, {&offset, 1}));
  while (offset != 0) {
    if (globalsLeft-- == 0) return kCorrupt;
    MRC_TRY(tfxReadIfd(image, offset, globalsLeft, &offset));
  }
  tfxDocumentOf(image.page).hasGlobalParameters = true;
  return kOk;
}

uint64_t dpiOf(tiff::Rational resolution, const TfxTagSet& tags) {
  if (tags.resolutionUnit != kUnitCentimetre) return tiff::roundedValue(resolution);
  const double halfUp = tiff::realValue(resolution) / kInchesPerCentimetre + 0.5;
  return static_cast<uint64_t>(halfUp);
}

IoCompressionClass compressionOf(const TfxTagSet& tags) {
  using enum IoCompressionClass;
  switch (tags.compression.value_or(0)) {
    case 1: return kRaw;
    case 2: return kModifiedHuffman;
    case 3:
      return tags.t4Options.value_or(0) & kT4TwoDimensionalBit ? kT4TwoDimensional
                                                               : kT4OneDimensional;
    case 4: return kT6;
    case 7: return kJpeg;
    case 12:
    case 34715: return tags.jbig2Options.value_or(0) & kJbig2VariantBit ? kJbig2Variant : kJbig2;
    case 34667: return kToken;
    case 34673: return kTokenVariant;
    default: return kForeign;
  }
}

// A tile's rows are coded at its full width, also where the image ends (TIFF 6.0, section 15).
IoResult includeTilePadding(const TfxTagSet& tags, TfxImageDesc& desc) {
  if (!tags.isTiled() || tags.tileWidth <= tags.width) return kOk;
  if (tags.tileWidth > INT32_MAX) return kCorrupt;
  desc.storedWidth = static_cast<int32_t>(tags.tileWidth);
  return kOk;
}

// TIFF 6.0 gives gray no ColorMap. Plain TIFF readers show such an image in gray, and so does this
// one.
void dropGrayColorMap(TfxTagSet& tags) {
  const auto gray = {tiff::Photometric::kWhiteIsZero, tiff::Photometric::kBlackIsZero};
  if (tags.photometric && isAmong(tags.interpretation(), gray)) tags.colorMap = {};
}

// Reads the marks of layers as reading all the tags of an IFD would leave them: in the order of
// its entries, with the GlobalParametersIFDs that they name, and a later value replacing an earlier
// one. Damage is passed over, since the IFD that holds it is left out of its page all the same.
class MarkLook {
 public:
  MarkLook(const TfxFile& file, tiff::ReadAllowance& allowance, TfxTagSet& marks,
           uint64_t streamFailures)
      : file_(file), allowance_(allowance), marks_(marks), streamFailures_(streamFailures) {}

  IoResult readIfd(uint32_t offset, uint32_t* next) {
    tiff::Ifd ifd;
    MRC_TRY(ifd.read(file_, offset, allowance_.left()));
    *next = ifd.next();
    for (size_t i = 0; i < ifd.size(); ++i) MRC_TRY(readEntry(ifd[i]));
    return kOk;
  }

 private:
  // A value of a mark, or a GlobalParametersIFD's offset, is at most two units of four bytes.
  static constexpr uint64_t kMostValueBytes = 8;

  IoResult readEntry(const tiff::Entry& entry) {
    const bool names = entry.tag == kGlobalParametersTag;
    if (!names && entry.tag != kNewSubfileTypeTag && entry.tag != kImageLayerTag) return kOk;
    if (!allowance_.allows(kMostValueBytes)) return kAborted;
    if (names) return readGlobals(entry);
    return passOver(storeTag({file_, entry, tiff::WideUnit::kRefused}, kRules, marks_));
  }

  // Each chain of global IFDs, as far as it can be read.
  IoResult readGlobals(const tiff::Entry& entry) {
    uint32_t offset = 0;
    IoResult read = tfxReadTagValue(file_, entry, {&offset, 1});
    while (!failed(read) && offset != 0 && globalsLeft_-- > 0) read = readIfd(offset, &offset);
    return passOver(read);
  }

  // Lack of memory, a stream that fails and the end of the allowance end the look.
  IoResult passOver(IoResult result) const {
    const bool damage =
        result != kOutOfMemory && result != kAborted && file_.streamFailures() == streamFailures_;
    return damage ? kOk : result;
  }

  const TfxFile& file_;
  tiff::ReadAllowance& allowance_;
  TfxTagSet& marks_;
  uint64_t streamFailures_;
  int globalsLeft_ = kMaxGlobalIfds;
};

}  // namespace

// Some writers end the chain of pages with a link back into it, or out of the file; the pages that
// can be read before it are the document, as other readers take it. A failing stream is no end.
IoResult tfxCountPages(TfxDocument& document) {
  const TfxFile& file = document.file;
  const uint64_t streamFailures = file.streamFailures();
  Vector<uint32_t>& ifds = document.pageIfds;
  ifds.clear();
  tiff::KeySet seen(file.allocator());
  for (uint32_t ifd = document.firstIfd; ifd != 0 && !seen.contains(ifd);) {
    uint32_t next = 0;
    const IoResult linked = readIfdLink(file, ifd, &next);
    if (failed(linked) && (ifds.empty() || file.streamFailures() != streamFailures)) return linked;
    if (failed(linked)) break;
    if (ifds.size() == tiff::kMaxCount) return kCorrupt;
    MRC_TRY(seen.add(ifd));
    MRC_TRY(tiff::allocated(ifds.push(ifd)));
    ifd = next;
  }
  document.info.pageCount = static_cast<uint16_t>(ifds.size());
  return kOk;
}

IoResult tfxReadIfd(TfxImage& image, uint32_t offset, int& globalsLeft, uint32_t* next) {
  tiff::Ifd ifd;
  MRC_TRY(image.page.account.chargeFor([&] { return ifd.read(image.file, offset); }));
  for (size_t i = 0; i < ifd.size(); ++i) MRC_TRY(tfxParseTag(image, ifd[i], globalsLeft));
  *next = ifd.next();
  return kOk;
}

IoResult tfxParseTag(TfxImage& image, const tiff::Entry& entry, int& globalsLeft) {
  if (entry.tag == kGlobalParametersTag) return mergeGlobalParameters(image, entry, globalsLeft);
  const TagValue value = {image.file, entry, tiff::WideUnit::kRefused};
  return image.page.account.chargeFor([&] { return storeTag(value, kRules, image.tags); });
}

IoResult tfxReadTagValue(const TfxFile& file, const tiff::Entry& entry,
                         std::span<uint32_t> values) {
  return TagValue{file, entry, tiff::WideUnit::kRefused}.read(values);
}

IoResult tfxReadLayerMarks(const TfxFile& file, uint32_t offset, tiff::ReadAllowance& allowance,
                           TfxTagSet& marks, uint32_t* next) {
  MarkLook look = {file, allowance, marks, file.streamFailures()};
  return look.readIfd(offset, next);
}

IoResult tfxReadImageTags(TfxImage& image) {
  tfxFreeTagArrays(image.tags);
  int globalsLeft = kMaxGlobalIfds;
  uint32_t next = 0;
  MRC_TRY(tfxReadIfd(image, image.ifd, globalsLeft, &next));
  // A page keeps its primary image whatever else becomes of it.
  if (image.desc.kind == tiff::ImageKind::kPrimary) tfxKeepSharedDirectory(image);
  return tfxFillImageDesc(image);
}

IoResult tfxFillImageDesc(TfxImage& image) {
  dropGrayColorMap(image.tags);
  const TfxTagSet& tags = image.tags;
  MRC_TRY(describe(image, dpiOf(tags.xResolution, tags), dpiOf(tags.yResolution, tags),
                   tiff::ColorMapRange::k8Or16Bits, tiff::TileRows::kTileLength));

  TfxImageDesc& desc = image.desc;
  const bool placed = (tags.subfileType & kLayeredSubfile) != 0 && tags.imageLayer[0] != 0;
  desc.layer = placed ? tags.imageLayer[0] : tiff::kBackgroundLayer;
  desc.order = placed ? tags.imageLayer[1] - 1 : 0;
  desc.maskCount = tags.maskIfd >= tiff::kHeaderBytes ? 1 : 0;
  desc.compression = compressionOf(tags);
  desc.photometric = tags.interpretation();
  return includeTilePadding(tags, desc);
}

void tfxCopySwapped(Bytes from, uint8_t* to, FieldType type, bool swap) {
  const size_t unit = layoutOf(type).unitBytes;
  for (; unit != 0 && from.size() >= unit; from = from.subspan(unit), to += unit) {
    std::copy_n(from.begin(), unit, to);
    if (swap) std::reverse(to, to + unit);
  }
}

}  // namespace mrc
