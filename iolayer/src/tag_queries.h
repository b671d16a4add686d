// The reader layer's queries for single tags, as in IO_GetFillOrder(image, &optionalValue).
//
// A value is there only if a TIFF-FX file has the tag. Arrays and texts stay the document's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "iolayer/src/tfx/model.h"

namespace mrc {

// Supplies one callable object per tag, each giving an optional value. A TFX_ getter made from
// imageTag picks a field of TfxTagSet by member pointer, and reportedValue turns the stored form
// into an optional. The matching IO_ object wraps that getter in a TagQuery, which checks the
// handle and calls the getter only for the TIFF-FX back end, giving an empty value for any other.
// The order matters, because those getters cast the handle to its TIFF-FX type without a test of
// their own.
template <typename T>
std::optional<T> reportedValue(const std::optional<T>& field) {
  return field;
}
// Chosen for arrays and texts, being the closer match for a Buffer. An empty one counts as an
// absent tag. The span points into the field's own storage and must not outlive it.
template <typename T>
std::optional<std::span<const T>> reportedValue(const Buffer<T>& field) {
  return field.empty() ? std::nullopt : std::optional(field.span());
}

// With the field as a template argument, each tag gets a plain function whose address can be
// taken. The return type follows the field: an optional comes back as a copy, while a
// Buffer<uint32_t> gives an optional span of const uint32_t.
template <auto field>
auto imageTag(const IoImage& image) {
  return reportedValue(static_cast<const TfxImage&>(image).tags.*field);
}

// Gives the queries without a stored field the same shape as the others, so that TagQuery can hold
// them too. Value cannot be deduced from the argument, so both types are spelled out wherever the
// address is taken.
template <typename Handle, typename Value>
std::optional<Value> neverPresent(const Handle& /*handle*/) {
  return std::nullopt;
}

inline constexpr auto TFX_GetBitsPerSample = &imageTag<&TfxTagSet::bitsPerSample>;
inline constexpr auto TFX_GetYCbCrPositioning = &imageTag<&TfxTagSet::yCbCrPositioning>;
inline constexpr auto TFX_GetYCbCrSubSampling = &imageTag<&TfxTagSet::yCbCrSubSampling>;
inline constexpr auto TFX_GetYCbCrCoefficients = &imageTag<&TfxTagSet::yCbCrCoefficients>;
// Gets no TagQuery below, as IO_GetCompressionTag is a function declared in reader_layer.h.
inline constexpr auto TFX_GetCompressionTag = &imageTag<&TfxTagSet::compression>;
inline constexpr auto TFX_GetDecode = &imageTag<&TfxTagSet::decode>;
inline constexpr auto TFX_GetFillOrder = &imageTag<&TfxTagSet::fillOrder>;
inline constexpr auto TFX_GetArtist = &imageTag<&TfxTagSet::artist>;
inline constexpr auto TFX_GetTag34700 = &imageTag<&TfxTagSet::fillColor>;
inline constexpr auto TFX_GetTag434 = &imageTag<&TfxTagSet::defaultImageColor>;
inline constexpr auto TFX_GetImageDescription = &imageTag<&TfxTagSet::description>;
inline constexpr auto TFX_GetTag436 = &imageTag<&TfxTagSet::jbig2Options>;
inline constexpr auto TFX_GetOrientation = &imageTag<&TfxTagSet::orientation>;
inline constexpr auto TFX_GetPhotometric = &imageTag<&TfxTagSet::photometric>;
inline constexpr auto TFX_GetPlanarConfiguration = &imageTag<&TfxTagSet::planarConfiguration>;
inline constexpr auto TFX_GetTag34693 = &imageTag<&TfxTagSet::privateText>;
inline constexpr auto TFX_GetResolutionUnit = &imageTag<&TfxTagSet::resolutionUnit>;
inline constexpr auto TFX_GetRowsPerStrip = &imageTag<&TfxTagSet::rowsPerStrip>;
inline constexpr auto TFX_GetSamplesPerPixel = &imageTag<&TfxTagSet::samplesPerPixel>;
inline constexpr auto TFX_GetSoftware = &imageTag<&TfxTagSet::software>;
inline constexpr auto TFX_GetThreshholding = &imageTag<&TfxTagSet::threshholding>;
inline constexpr auto TFX_GetT4Options = &imageTag<&TfxTagSet::t4Options>;
inline constexpr auto TFX_GetT6Options = &imageTag<&TfxTagSet::t6Options>;
inline constexpr auto TFX_GetPredictor = &imageTag<&TfxTagSet::predictor>;

// From here to TFX_GetDocTable the getters ignore the handle and always answer with nothing.
inline constexpr auto TFX_GetVersionYear = &neverPresent<IoImage, Bytes>;
inline constexpr auto TFX_GetPageValue = &neverPresent<IoPage, uint32_t>;
inline constexpr auto TFX_GetPageByte = &neverPresent<IoPage, uint8_t>;
inline constexpr auto TFX_GetPageByte2 = &neverPresent<IoPage, uint8_t>;
inline constexpr auto TFX_GetPagePair = &neverPresent<IoPage, std::array<uint16_t, 2>>;
inline constexpr auto TFX_GetPageWord = &neverPresent<IoPage, uint32_t>;
inline constexpr auto TFX_GetPageRef = &neverPresent<IoPage, Bytes>;
inline constexpr auto TFX_GetDocValue = &neverPresent<IoDocument, uint32_t>;
inline constexpr auto TFX_GetDocBytes = &neverPresent<IoDocument, Bytes>;
// Gets no TagQuery either, since IO_GetDocTable has an answer for QDCF that TagQuery could not
// give.
inline constexpr auto TFX_GetDocTable = &neverPresent<IoDocument, Bytes>;

// The offset of the page's annotations.
inline std::optional<uint32_t> TFX_GetImageTag_0(const IoPage& page) {
  // Only the first offset is reported, however many the tag holds.
  const Buffer<uint32_t>& offsets = static_cast<const TfxPage&>(page).primary.tags.annotations;
  return offsets.empty() ? std::nullopt : std::optional(offsets[0]);
}

template <typename Handle, typename Value>
class TagQuery {
 public:
  // The parameter's type lets the compiler deduce Handle and Value from the getter:
  // TFX_GetPagePair gives IoPage and an array of two uint16_t. Being constexpr, it allows the
  // objects below to be constants in a header.
  constexpr explicit TagQuery(std::optional<Value> (*ofTiffFx)(const Handle&))
      : ofTiffFx_(ofTiffFx) {}

  IoResult operator()(Handle* handle, std::optional<Value>* value) const {
    // Comes first because the next line reads handle->type. When it fails, *value stays as it was.
    MRC_TRY(checkHandle(handle));
    *value = backendOf(handle->type) == Backend::kTiffFx ? ofTiffFx_(*handle) : std::nullopt;
    // An absent tag is a success too, so callers must look at the optional and not only at the
    // result.
    return IoResult::kOk;
  }

 private:
  std::optional<Value> (*ofTiffFx_)(const Handle&);
};

// Each object is called like a function. A new query needs a getter of the form that the
// constructor takes, and no template arguments here.
inline constexpr TagQuery IO_GetBitsPerSample(TFX_GetBitsPerSample);
inline constexpr TagQuery IO_GetYCbCrPositioning(TFX_GetYCbCrPositioning);
inline constexpr TagQuery IO_GetYCbCrSubSampling(TFX_GetYCbCrSubSampling);
inline constexpr TagQuery IO_GetYCbCrCoefficients(TFX_GetYCbCrCoefficients);
inline constexpr TagQuery IO_GetDecode(TFX_GetDecode);
inline constexpr TagQuery IO_GetFillOrder(TFX_GetFillOrder);
inline constexpr TagQuery IO_GetArtist(TFX_GetArtist);
inline constexpr TagQuery IO_GetTag34700(TFX_GetTag34700);
inline constexpr TagQuery IO_GetTag434(TFX_GetTag434);
inline constexpr TagQuery IO_GetImageDescription(TFX_GetImageDescription);
inline constexpr TagQuery IO_GetTag436(TFX_GetTag436);
inline constexpr TagQuery IO_GetOrientation(TFX_GetOrientation);
inline constexpr TagQuery IO_GetPhotometric(TFX_GetPhotometric);
inline constexpr TagQuery IO_GetPlanarConfiguration(TFX_GetPlanarConfiguration);
inline constexpr TagQuery IO_GetTag34693(TFX_GetTag34693);
inline constexpr TagQuery IO_GetResolutionUnit(TFX_GetResolutionUnit);
inline constexpr TagQuery IO_GetRowsPerStrip(TFX_GetRowsPerStrip);
inline constexpr TagQuery IO_GetSamplesPerPixel(TFX_GetSamplesPerPixel);
inline constexpr TagQuery IO_GetSoftware(TFX_GetSoftware);
inline constexpr TagQuery IO_GetThreshholding(TFX_GetThreshholding);
inline constexpr TagQuery IO_GetT4Options(TFX_GetT4Options);
inline constexpr TagQuery IO_GetT6Options(TFX_GetT6Options);
inline constexpr TagQuery IO_GetPredictor(TFX_GetPredictor);
// From here to IO_GetDocBytes the getters are neverPresent, so the value is empty for every
// container and only the handle check can fail.
inline constexpr TagQuery IO_GetVersionYear(TFX_GetVersionYear);
inline constexpr TagQuery IO_GetPageValue(TFX_GetPageValue);
inline constexpr TagQuery IO_GetPageByte(TFX_GetPageByte);
inline constexpr TagQuery IO_GetPageByte2(TFX_GetPageByte2);
inline constexpr TagQuery IO_GetPagePair(TFX_GetPagePair);
inline constexpr TagQuery IO_GetPageWord(TFX_GetPageWord);
inline constexpr TagQuery IO_GetPageRef(TFX_GetPageRef);
inline constexpr TagQuery IO_GetDocValue(TFX_GetDocValue);
inline constexpr TagQuery IO_GetDocBytes(TFX_GetDocBytes);

// QDCF has answers to these: always 0, its document table, and its property unless negative.
IoResult IO_GetImageTag_0(IoPage* page, std::optional<uint32_t>* value);
IoResult IO_GetDocTable(IoDocument* document, std::optional<Bytes>* table);
// readProperty takes one from the stored number, so a stored 0 arrives as -1 and is reported as no
// value, while a stored 1 is reported as 0.
IoResult IO_GetDocProperty(IoDocument* document, std::optional<int32_t>* property);

}  // namespace mrc
