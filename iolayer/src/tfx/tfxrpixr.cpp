// Decoding TIFF-FX strips and layers.
#include <algorithm>
#include <array>
#include <span>

#include "imagelib/codecs/jpeg/iw_djpeg.h"
#include "iolayer/src/tfx/conversion.h"
#include "iolayer/src/tfx/decoding.h"
#include "iolayer/src/tiff/description.h"

namespace mrc {
namespace {

using enum IoResult;
using enum IoCompressionClass;
using enum IoImageType;
using tiff::Band;
using tiff::fromLibrary;
using tiff::Photometric;

// Turns coded strips into rows of a raster, and strips without data into rows of a fill colour.
// tfxReadStrip is the entry for reading from the file and hands its bytes to tfxDecompressStrip,
// which checks the sample layout, picks inversion and colour conversion from the tags, decodes,
// and leaves the remaining steps to tfxPostProcessPixr. Whole layers take the same path, with
// drawImage placing each image. The caller's read options decide the polarity and whether raw
// colour is split into planes.
constexpr uint16_t kPlanar = 2;
constexpr std::array<uint16_t, 2> kFullChroma = {1, 1};
constexpr std::array<uint16_t, 2> kDefaultSubsampling = {2, 2};  // TIFF 6.0's.
constexpr size_t kTwoColorMapValues = 2 * kColorChannels;        // Red, green and blue of each.
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kWhite = {UINT8_MAX, UINT8_MAX, UINT8_MAX};

bool isLab(Photometric photometric) {
  // Depends on the Lab interpretations being neighbours in Photometric, as their TIFF values 8 to
  // 10 are.
  return photometric >= Photometric::kCieLab && photometric <= Photometric::kItuLab;
}

// Chroma at less than full resolution is not read where no JPEG decoder restores it.
IoResult checkSampleLayout(const TfxTagSet& tags, const IoCodedStrip& strip) {
  if (tiff::channelsOf(strip.type) == 1) return kOk;
  if (tfxHasSeparatePlanes(tags)) return kUnsupported;
  // A missing tag means 2 by 2, so raw YCbCr is accepted only when the tag states 1 by 1.
  const bool subsampled = tags.yCbCrSubSampling.value_or(kDefaultSubsampling) != kFullChroma;
  const bool raw = strip.compression == kRaw;
  return raw && tags.interpretation() == Photometric::kYCbCr && subsampled ? kUnsupported : kOk;
}

// The two colours of a bitonal palette, in bytes as those of the other palettes are.
std::array<Rgb, 2> twoColorsOf(std::span<const uint16_t> map) {
  const bool bytes = tiff::holdsBytes(map, tiff::ColorMapRange::k8Or16Bits);
  std::array<Rgb, 2> colors = {};
  for (size_t index = 0; index < colors.size(); ++index) {
    for (size_t c = 0; c < kColorChannels; ++c) {
      // The map holds both reds, then both greens, then both blues: the green of colour 1 is at 1
      // * 2 + 1 = 3.
      const uint16_t value = map[c * colors.size() + index];
      // Full 16-bit values keep their high byte, so 0xFFFF becomes 255; maps that hold bytes are
      // taken unchanged.
      colors[index][c] = static_cast<uint8_t>(bytes ? value : value >> 8);
    }
  }
  return colors;
}

// A bitonal palette of black and white has the polarity of gray; one of other colours is not read.
IoResult photometricOf(const TfxTagSet& tags, IoImageType type, Photometric* photometric) {
  *photometric = tags.interpretation();
  if (type != kBitonal || *photometric != Photometric::kPalette) return kOk;
  if (tags.colorMap.size() < kTwoColorMapValues) return kCorrupt;
  const std::array colors = twoColorsOf(tags.colorMap.span().first(kTwoColorMapValues));
  // The match is exact: a near black such as 1, 0, 0 makes the palette unsupported.
  if (colors == std::array{kBlack, kWhite}) {
    *photometric = Photometric::kBlackIsZero;
  } else if (colors == std::array{kWhite, kBlack}) {
    *photometric = Photometric::kWhiteIsZero;
  } else {
    return kUnsupported;
  }
  return kOk;
}

bool needsInversion(Photometric photometric, const IoCodedStrip& strip) {
  if (strip.type > kGray8) return false;
  // With this option 0 must come out black, so white-is-zero data is flipped. Without it 0 is
  // white, and the flip applies where low values are dark: a kBlackIsZero gray of 0 is delivered
  // as 255.
  if (strip.options & kReadZeroIsBlack) return photometric == Photometric::kWhiteIsZero;
  return photometric == Photometric::kBlackIsZero || photometric == Photometric::kYCbCr ||
         isLab(photometric);
}

// JPEG colour is converted by its decoder, and uncompressed colour read as stored is left so.
PostProcessing colorConversionOf(Photometric photometric, const IoCodedStrip& strip) {
  const IoImageType type = strip.type;
  // The ITU encoding is converted for gray as well as colour; the other two Lab forms only for
  // colour.
  if (photometric == Photometric::kItuLab && (type == kGray8 || type == kColor8)) {
    return kFromItuLab;
  }
  if (photometric == Photometric::kCieLab && type == kColor8) return kFromCieLab;
  if (photometric == Photometric::kIccLab && type == kColor8) return kFromIccLab;
  const bool split = strip.compression == kRaw && (strip.options & kReadColorAsStored) == 0;
  return photometric == Photometric::kYCbCr && type == kColor8 && split ? kFromYCbCr : 0;
}

IoResult decodeRaw(const IoCodedStrip& strip, const Band& band, bool invert) {
  const bool split = strip.type == kColor8 && (strip.options & kReadColorAsStored) == 0;
  // The copy inverts as it goes, which is why tfxDecompressStrip adds no kInvert for raw strips.
  return split ? splitRawPixels(strip.data, band) : tfxCopyRawStrip(strip.data, band, invert);
}

IoResult decodeCoded(TfxImage& image, const IoCodedStrip& strip, const Band& band) {
  switch (strip.compression) {
    case kModifiedHuffman: return tfxDecodeMHStrip(image, strip.data, band);
    case kT4OneDimensional:
    case kT4TwoDimensional: return tfxDecodeT4Strip(image, strip.data, band);
    case kT6: return tfxDecodeMMRStrip(image, strip.data, band);
    case kJpeg: return tfxDecodeJpegStrip(image, strip.data, band);
    // A class without a decoder here, such as kJbig2, is refused and not passed through.
    default: return kUnsupported;
  }
}

// Samples that a tag does not give are 0.
template <typename T>
LabCodes firstThree(std::span<const T> values) {
  LabCodes codes = {};
  // Bounded on both sides: surplus tag values are ignored, and a short tag leaves the remaining
  // codes at 0.
  std::copy_n(values.begin(), std::min(values.size(), codes.size()), codes.begin());
  return codes;
}

IoResult convertFillColor(const TfxTagSet& tags, FillValues* color) {
  const LabCodes codes = firstThree(tags.fillColor.span());
  // The tag's numbers are in the image's own colour space, so they need the same interpretation as
  // its samples. Gray, palette and other spaces have no conversion and yield kUnsupported.
  switch (tags.interpretation()) {
    case Photometric::kRgb: std::ranges::copy(codes, color->begin()); return kOk;
    case Photometric::kCieLab: *color = labCieLabToRgb(codes); return kOk;
    case Photometric::kIccLab: *color = labIccLabToRgb(codes); return kOk;
    case Photometric::kItuLab: *color = labItuLabToRgb(codes, tags.decode.span()); return kOk;
    default: return kUnsupported;
  }
}

// Whether the fill colour is a brightness, and not an index or a bit to be taken as it is.
bool fillsWithBrightness(const TfxImage& image) {
  const TfxImageDesc& desc = image.desc;
  if (desc.type != kBitonal) return desc.type == kGray4 || desc.type == kGray8;
  // A bitonal background without a default colour takes its white from tfxGetFillColor as a
  // brightness; other bitonal fills are plain bits.
  return desc.layer == tiff::kBackgroundLayer && image.tags.defaultImageColor.empty();
}

IoResult fillRows(const TfxImage& image, const Band& band) {
  FillValues color = {};
  MRC_TRY(tfxGetFillColor(image, &color));
  // Brightness 255 becomes 0 where 0 means white. With kReadZeroIsBlack it stays 255.
  if (fillsWithBrightness(image) && (image.options & kReadZeroIsBlack) == 0) color[0] = ~color[0];

  const PlaneView& plane = band.first();
  // The rectangle is in the raster's coordinates, so it starts at the band's first row and not at
  // 0.
  const RectRec rows = {{0, band.rows().first, plane.width, plane.height}};
  tfxClearRows(band);  // For the bits beyond the width.
  // The rows are already cleared, so a colour of zeros needs no drawing.
  if (color == FillValues{}) return kOk;
  return fromLibrary(w_fillPixrRect(image.work->state, &band.raster(), &rows, color));
}

// A strip without bytes takes the fill colour. A JPEG strip holds at least its markers, so on a
// plain page one without them is damage, unless the image names a fill colour; in an MRC page a
// strip without data is how a flat layer is stored.
bool fillsEmptyStrips(const TfxImage& image) {
  const TfxTagSet& tags = image.tags;
  if (image.desc.compression != kJpeg || !tags.fillColor.empty()) return true;
  return !tags.defaultImageColor.empty() || isMrcPage(image.page);
}

IoResult drawImage(IPWState* state, const TfxImage& image, PIXR* pixels, Box area, PIXR* layer) {
  // The area must lie wholly within the layer, as the raster operation below is given it
  // unclipped.
  if (!boxOf(shapeOf(*layer).size()).contains(area)) return kInternalError;
  // JPEG pixels replace what is there. The others are combined by OR, so their zero pixels leave
  // earlier images of the layer visible.
  const RopCode code = image.desc.compression == kJpeg ? kRopCopy : kRopOr;
  return fromLibrary(w_rasterop(state, layer, area, code, pixels));
}

}  // namespace

IoResult tfxDecodeMHStrip(TfxImage& image, Bytes strip, const Band& band) {
  // Modified Huffman rows have one-dimensional coding and start on byte boundaries, so no option
  // tag is consulted.
  return decodeCcitt(image, i_decompressRowsMH, {false, RowAlignment::kByte}, strip, band);
}

IoResult tfxDecodeT4Strip(TfxImage& image, Bytes strip, const Band& band) {
  // A missing tag counts as 0: one-dimensional coding without fill bits.
  const uint32_t options = image.tags.t4Options.value_or(0);
  const T4Format format = {(options & kT4TwoDimensionalBit) != 0,
                           options & kT4FillBitsBit ? RowAlignment::kByte : RowAlignment::kNone};
  return decodeCcitt(image, i_decompressRowsMR, format, strip, band);
}

// RGB is R, G and B whatever its components are numbered; libjpeg would take some for YCbCr.
IoResult tfxDecodeJpegStrip(TfxImage& image, Bytes strip, const Band& band) {
  const Photometric photometric = image.tags.interpretation();
  JpegComponents components = JpegComponents::kGuessed;
  // Lab components must come out untouched, because the conversion follows in tfxPostProcessPixr;
  // a colour change by the decoder would spoil their codes.
  if (isLab(photometric)) components = JpegComponents::kAsStored;
  if (photometric == Photometric::kRgb) components = JpegComponents::kRgb;
  return decodeJpeg(image, components, strip, band);
}

IoResult tfxDecompressStrip(TfxImage& image, const IoCodedStrip& strip, const Band& band) {
  // Layout and palette are checked before decoding, so an unsupported strip leaves the band
  // untouched.
  MRC_TRY(checkSampleLayout(image.tags, strip));
  Photometric photometric = {};
  MRC_TRY(photometricOf(image.tags, strip.type, &photometric));
  const bool invert = needsInversion(photometric, strip);
  PostProcessing steps = colorConversionOf(photometric, strip);
  if (strip.compression == kRaw) {
    MRC_TRY(decodeRaw(strip, band, invert));
  } else {
    MRC_TRY(decodeCoded(image, strip, band));
    // Coded strips are inverted after decoding, as the decoders are not told about polarity.
    if (invert) steps |= kInvert;
  }
  return tfxPostProcessPixr(image, band, steps);
}

Size tfxJpegProbe(IPWState* state, Bytes strip) {
  IwJpegState jpeg;
  JpegShape shape;
  // Starts the decoder just to learn the shape and decodes no rows. A strip that cannot be started
  // gives an empty size, not an error.
  const IpwResult started = iw_jpegStartDecode(state, jpeg, jpegSourceOver(strip), {}, &shape);
  return failed(started) ? Size() : shape.size;
}

bool tfxHasSeparatePlanes(const TfxTagSet& tags) {
  // With one sample per pixel, also assumed when the tag is missing, there is a single plane and
  // the planar setting changes nothing.
  return tags.planarConfiguration == kPlanar && tags.samplesPerPixel.value_or(1) > 1;
}

IoResult tfxGetFillColor(const TfxImage& image, FillValues* color) {
  const TfxTagSet& tags = image.tags;
  // The fill colour tag comes first, then the default image colour, and without either the layer
  // decides: the background is filled with 255, any other layer with 0.
  if (!tags.fillColor.empty()) return convertFillColor(tags, color);
  if (tags.defaultImageColor.empty()) {
    color->fill(image.desc.layer == tiff::kBackgroundLayer ? UINT8_MAX : 0);
  } else if (image.desc.type == kBitonal) {
    *color = {tags.defaultImageColor[0] != 0};
  } else {
    *color = labItuLabToRgb(firstThree(tags.defaultImageColor.span()));
  }
  return kOk;
}

IoResult tfxReadStrip(TfxImage& image, tiff::Extent strip, const Band& band) {
  // An empty strip is settled here, so neither the file nor a decoder is asked for it.
  if (strip.size == 0) return fillsEmptyStrips(image) ? fillRows(image, band) : kCorrupt;
  // Reads into the buffer of the running read, so image.work must exist; each strip reuses it and
  // replaces the one before.
  MRC_TRY(tfxReadCompressedStrip(image, strip, image.work->strip));
  return tfxDecompressStrip(image, codedStripOf(image), band);
}

IoResult tfxReadRowsToPixr(TfxImage& image, IPWState* state, IoRows rows, PIXR* raster,
                           int32_t rasterRow, int32_t* rowsDone) {
  return readRowsToPixr(state, image, tfxReadStrip, rows, raster, rasterRow, rowsDone);
}

IoResult tfxReadLayerToPixr(TfxImage& first, const IoImageInfo& layer, IoReadOptions options,
                            PIXR* raster, int32_t* rowsDone) {
  // The classes are handed over with kJpeg last, the one whose images drawImage copies over the
  // layer instead of combining. A class missing from this list is not offered to assembleLayer.
  static constexpr IoCompressionClass kOrder[] = {kT4OneDimensional, kT4TwoDimensional, kT6, kRaw,
                                                  kJpeg};
  return assembleLayer(first, layer, {tfxReadStrip, kOrder, drawImage}, options, raster, rowsDone);
}

}  // namespace mrc
