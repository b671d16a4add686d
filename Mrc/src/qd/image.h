// Image, the object behind an image handle: a raster with its pixel type, palette and children.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "Mrc/src/qd/coordinates.h"
#include "Mrc/src/qd/dither_state.h"
#include "Mrc/src/qd/image_scaler.h"
#include "Mrc/src/qd/layer_list.h"
#include "Mrc/src/qd/palette.h"
#include "Mrc/src/qd/pixel_type.h"
#include "Mrc/src/qd/render_flags.h"
#include "base/buffer.h"

namespace mrc {

using OwnedImage = Owned<Image>;

// A mask child has its parent's size and says which of its pixels count. The other two are the
// layers of an MRC page whose selector is the parent; they cover its area at any resolution.
enum class ChildRole { kMask, kForeground, kBackground };

inline constexpr std::array kChildRoles = {ChildRole::kMask, ChildRole::kForeground,
                                           ChildRole::kBackground};
inline constexpr std::array kLayerRoles = {ChildRole::kForeground, ChildRole::kBackground};

// What a new image's pixels hold. Unset pixels are for a decoder that writes every byte of every
// row: clearing them first would write the whole raster twice. The frame around them is 0 either
// way.
enum class NewPixels { kZero, kUnset };

// Boolean functions of pixel values, or of whiteness for bitonal pixels.
enum class MergeMode : uint32_t {
  kAnd = 1,
  kThroughMask = 2,  // Without a mask: kCopy into one 8-bit channel, and otherwise NOT AND.
  kOr = 3,
  kNor = 4,
  kXor = 5,
  kXnor = 6,
  kWithoutSource = 7,
  kNotWithoutSource = 8,
  kWithoutDestination = 9,
  kNotWithoutDestination = 10,
  kCopy = 11,
  kNotSource = 12,
  kInvert = 13,  // These three need no source.
  kBlack = 14,
  kWhite = 15,
};

// The modes of PasteLayers.
inline constexpr uint32_t kPasteBinarized = 0x1;  // Into a bitonal target, instead of dithered.
inline constexpr uint32_t kPasteForeground = 0x2;
inline constexpr uint32_t kPasteBackground = 0x4;
inline constexpr uint32_t kPasteKeepsLayers = 0x8;  // A bitonal target gets the base's children.

// A band of an image's rendition at another size.
struct RegionRequest {
  Box source;      // The image's pixels that the band shows.
  Point position;  // The band's corner in the rendition.
  Size output;     // The size of the whole rendition.
  uint32_t flags = 0;
  const uint8_t* toneMap = nullptr;  // 256 entries.
  const uint8_t* palette = nullptr;  // For a palette type; null for the default.
};

// The types in which a selector and its layers are combined.
struct CombineTypes {
  PixelType selector = PixelType::kNone;
  PixelType layers = PixelType::kNone;
};

struct RasterListEntry {
  Point position;
  OwnedPixr raster;  // Shares an image's pixels.
};

using RasterList = Vector<RasterListEntry>;

struct ImageHolder {
  void Reset();

  OwnedImage image;
};

// A rendition derived from an image, and what is still known to hold of the image.
struct RenditionCache : ImageHolder {
  void OnCrop(const Box& rect);
  void Invalidate();

  uint32_t mode = 0;
  Box covered;
  std::array<bool, 4> valid = {};
};

// An operation with an `out` makes a new image there, whose children are treated like their parent.
// Where `out` is optional, leaving it null changes the image itself.
class Image final : public ImageElement {
 public:
  // All pixels are 0 unless they are asked to be left unset. The resolution is in 16.16 form.
  static QK_RESULT Create(ApiContext& owner, PixelType type, Size size, Resolution resolution,
                          OwnedImage* out, NewPixels pixels = NewPixels::kZero);
  // Answers kInternalError unless the raster has pixels of that type.
  static QK_RESULT Adopt(ApiContext& owner, PixelType type, OwnedPixr raster, OwnedImage* out);
  // For those two alone.
  Image(ApiContext& owner, PixelType type, OwnedPixr raster);

  // The raster is framed and never null.
  PIXR* raster() { return raster_.get(); }
  const PIXR* raster() const { return raster_.get(); }
  PlaneView plane(int32_t channel = 0) const { return viewOf(*raster_, channel); }
  ColorPlanes colorPlanes() const { return {plane(0), plane(1), plane(2)}; }
  PixelType pixelType() const { return type_; }
  int32_t bitsPerPixel() const { return BitsPerPixelOfType(type_); }
  int32_t channels() const { return (*raster_).channelCount; }
  Size size() const { return shapeOf(*raster_).size(); }
  int32_t GetWidth() const { return size().width; }
  int32_t GetHeight() const { return size().height; }
  int64_t GetRowBytes(int32_t pad) const { return PaddedRowBytes(GetWidth(), bitsPerPixel(), pad); }

  Resolution resolution() const { return shapeOf(*raster_).resolution; }
  uint32_t GetXResolution() const { return resolution().x; }
  uint32_t GetYResolution() const { return resolution().y; }
  // The mask takes the same resolution, and the layers change in proportion.
  QK_RESULT SetResolution(Resolution resolution);

  ImageScaler& scaler() { return scaler_; }
  void dropRendition() { rendition_.Reset(); }
  DitherState& ditherState() { return dither_; }
  QK_RESULT ReportLibraryResult(IpwResult code) { return owner().SetStatus(IpwToResult(code)); }

  // Geometry, by resolutions in whole dots per inch.
  bool CoversSameArea(const Image& other) const;
  static Box MapRect(const Box& rect, const Image& to, const Image& from);
  // Whether a layer placed at `position` of the base stays inside it. `rect` is what it covers.
  static bool FitsAt(Point position, const Image& base, const Image& layer, Box* rect);

  // Children.
  Image* child(ChildRole role) const { return slot(role).image; }
  // The layer that the flags ask for, if there is one.
  Image* layerInUse(ChildRole role, uint32_t flags) const;
  bool usesLayers(uint32_t flags) const;
  // The child's type, or that of the layer that it is a canvas for; kNone without a child.
  PixelType childType(ChildRole role) const;
  void setChild(ChildRole role, OwnedImage child);
  void SetMask(OwnedImage mask) { setChild(ChildRole::kMask, std::move(mask)); }
  void SetForeground(OwnedImage layer) { setChild(ChildRole::kForeground, std::move(layer)); }
  void SetBackground(OwnedImage layer) { setChild(ChildRole::kBackground, std::move(layer)); }
  void ReleaseMask() { SetMask(nullptr); }
  void ReleaseForeground() { SetForeground(nullptr); }
  void ReleaseBackground() { SetBackground(nullptr); }
  // Shows a layer, which stays the caller's, with its corner at `position` of this image. One that
  // does not cover the same area lies on a white canvas that does.
  QK_RESULT placeLayer(ChildRole role, Image& layer, Point position);
  // What a child spans, in its own pixels: itself, or the canvas around it.
  Box canvasOf(ChildRole role) const;
  // A canvas has no pixels, as it can be far larger than its layer, and only the compositor reads
  // it so. Any other use of the layers needs this first, which puts drawn canvases in their place.
  QK_RESULT drawCanvases();
  // Gives the child up without ending it, unless it is a drawn canvas.
  void detachChild(ChildRole role);
  // Takes the layers off an image for the length of a scope.
  class HiddenLayers;

  // Palettes. An image of a palette type without one of its own shows the default.
  Bytes palette() const { return paletteOrDefault(type_, palette_.data()); }
  int32_t PaletteSize() const { return isPalette(type_) ? 1 << bitsPerPixel() : 0; }
  QK_RESULT GetPalette(uint8_t* out) const;
  QK_RESULT SetPalette(const uint8_t* entries);
  bool IsSamePalette(const uint8_t* /*palette*/) const { return false; }
  QK_RESULT HasColorPalette(bool* colored) const;
  QK_RESULT CountPaletteGrays(uint32_t* count) const;
  QK_RESULT MapLastIndexToBrightest();
  // For each gray of 4 or 8 bits, a gray entry of the default palette of that depth.
  static QK_RESULT GrayToPaletteIndexTable(int32_t bits, LookupTable* table);
  // Null when memory runs out.
  CMAP* CreateColorMap(Bytes palette, int32_t capacity) const;
  void FreeColorMap(CMAP* map) const;

  // Copies and regions. The library cannot crop in place.
  QK_RESULT Clone(OwnedImage* out);
  QK_RESULT Crop(const Box& rect, OwnedImage* out);
  QK_RESULT CopyMaskTo(Image& to) const { return copyChildTo(ChildRole::kMask, to); }
  QK_RESULT CopyForegroundTo(Image& to) const { return copyChildTo(ChildRole::kForeground, to); }
  QK_RESULT CopyBackgroundTo(Image& to) const { return copyChildTo(ChildRole::kBackground, to); }
  QK_RESULT FreeRaster(PIXR** raster) const;
  QK_RESULT MakeRasterList(std::span<const LayerEntry> items, RasterList* list) const;
  static void FreeRasterList(RasterList* list);

  // Scaling, which leaves the resolution as it is. Resize replicates; ResizeSmooth smooths gray and
  // colour if the flags ask for it.
  QK_RESULT Resize(Size size, uint32_t flags, OwnedImage* out = nullptr);
  QK_RESULT ResizeSmooth(Size size, uint32_t flags, OwnedImage* out = nullptr);
  QK_RESULT ScaleToGray4(Size size, OwnedImage* out = nullptr);
  // Just `region` of the image replicated to `size`. Not for an image with layers.
  QK_RESULT RescaleRegion(Size size, const Box& region, OwnedImage* out);
  QK_RESULT ResizeToResolution(Resolution resolution, uint32_t flags, OwnedImage* out = nullptr);
  QK_RESULT ConvertToResolution(Resolution resolution, PixelType type, uint32_t flags,
                                OwnedImage* out = nullptr);

  // Conversion. Layers survive only in a type that can select between them. `phase` places the
  // pattern of an ordered dither, and `palette` is the one to convert to.
  QK_RESULT ConvertType(PixelType type, uint32_t flags, Point phase = {},
                        const uint8_t* palette = nullptr, OwnedImage* out = nullptr);
  // Among bitonal and gray types. A copy has no mask.
  QK_RESULT ConvertGrayDepth(PixelType type, uint32_t flags, OwnedImage* out = nullptr);
  // For a bitonal image, entry 0 is for black and entry 1 for white, and a result of 0 is black.
  QK_RESULT ApplyLookupTable(const uint8_t* table, OwnedImage* out = nullptr);
  QK_RESULT OrderedDither(Size size, PixelType type, Point phase, OwnedImage* out = nullptr);
  // Spreads the levels from `low` to `high` over the whole range.
  QK_RESULT StretchLevels(int32_t low, int32_t high, OwnedImage* out = nullptr);
  // These three need operations that the library leaves out. `scale` is 0, 1 or 2, for one, one
  // and a half or two times the size.
  QK_RESULT Binarize(uint32_t flags, uint32_t scale);
  QK_RESULT MakeBitonalRendition();
  QK_RESULT MakeBrightnessContrastTable() const;

  // Merging. No rectangle means the whole image, and no colour white.
  QK_RESULT Merge(std::optional<Box> rect, const Image* source, Point from, MergeMode mode);
  QK_RESULT Fill(std::optional<Box> rect = {}, const uint8_t* rgb = nullptr,
                 OwnedImage* out = nullptr);
  // Whitens what lies outside the mask child.
  QK_RESULT ApplyMask();

  // Flattening: the image selects between its layers, which have its size.
  QK_RESULT FlattenLayers(Image& destination) const;
  QK_RESULT FlattenLayersBand(int32_t firstRow, int32_t rowCount, Image& band) const;
  // Whether layers of these types, kNone for an absent one, can be flattened into such a band.
  static QK_RESULT checkBandTypes(PixelType foreground, PixelType background, PixelType band);
  static QK_RESULT ChooseCombineTypes(PixelType layer, PixelType output, CombineTypes* types);

  // Pasting. Positions are in pixels of the base, which is the list's first image. `consume` ends
  // each image that was pasted and clears its handle.
  QK_RESULT PasteLayers(const LayerList& list, bool consume, uint32_t mode);
  QK_RESULT PasteLayer(Image& layer, Point position, const Image& base, uint32_t mode);

  // Rendering at another size and type. The first of each three chooses between the other two, by
  // whether the flags put a layer to use.
  QK_RESULT RenderRegion(const RegionRequest& request, Image& target);
  QK_RESULT RenderRegionDirect(const RegionRequest& request, Image& target);
  QK_RESULT RenderRegionWithChildren(const RegionRequest& request, Image& target);
  QK_RESULT ConvertForOutput(Size size, PixelType type, uint32_t flags, const uint8_t* palette,
                             OwnedImage* out = nullptr);
  QK_RESULT ConvertForOutputDirect(Size size, PixelType type, uint32_t flags,
                                   const uint8_t* palette, OwnedImage* out = nullptr);
  QK_RESULT ConvertForOutputWithChildren(Size size, PixelType type, uint32_t flags,
                                         const uint8_t* palette, OwnedImage* out = nullptr);

 private:
  struct Child {
    Image* image = nullptr;
    OwnedImage owned;                        // Null for a borrowed image.
    PixelType canvasFor = PixelType::kNone;  // The type of the layer on a drawn canvas.
    std::optional<Box> canvas;               // One that is not drawn.
  };

  Child& slot(ChildRole role) { return children_[static_cast<size_t>(role)]; }
  const Child& slot(ChildRole role) const { return children_[static_cast<size_t>(role)]; }

  // Makes `raster` the pixels of this image or of a new one. The palette survives if the type does.
  QK_RESULT takeRaster(PixelType type, OwnedPixr raster, OwnedImage* out);
  // The same, after which carry(role, child, out) does likewise for each child. A copy goes without
  // the children that `carry` makes nothing of.
  template <typename Carry>
  QK_RESULT commit(PixelType type, OwnedPixr raster, OwnedImage* out, Carry carry);
  // first(out) works on this image or makes a copy, and second(image) then changes its result.
  template <typename First, typename Second>
  QK_RESULT inTwoSteps(OwnedImage* out, First first, Second second);
  QK_RESULT commitResized(PixelType type, OwnedPixr raster, uint32_t flags, OwnedImage* out);
  QK_RESULT commitConverted(PixelType type, OwnedPixr raster, bool keepMask, OwnedImage* out);
  QK_RESULT drawCanvas(ChildRole role);
  QK_RESULT copyChildTo(ChildRole role, Image& to) const;
  void releaseLayersUnlessSelector(PixelType type);

  QK_RESULT convertInOneStep(PixelType type, uint32_t flags, Point phase, const uint8_t* palette,
                             OwnedImage* out);
  QK_RESULT convertDirectly(PixelType type, uint32_t flags, bool keepMask, OwnedImage* out);
  QK_RESULT convertIndices(PixelType type, const uint8_t* palette, OwnedImage* out);

  OwnedPixr raster_;
  PixelType type_;
  Buffer<uint8_t> palette_;
  std::array<Child, kChildRoles.size()> children_;
  RenditionCache rendition_;
  ImageScaler scaler_;
  DitherState dither_;
};

class Image::HiddenLayers {
 public:
  // Those that `keptFlags` put to use stay.
  explicit HiddenLayers(Image& image, uint32_t keptFlags = 0);
  HiddenLayers(const HiddenLayers&) = delete;
  HiddenLayers& operator=(const HiddenLayers&) = delete;
  ~HiddenLayers();

 private:
  Image& image_;
  std::array<Child, kLayerRoles.size()> hidden_;
};

template <typename Carry>
QK_RESULT Image::commit(PixelType type, OwnedPixr raster, OwnedImage* out, Carry carry) {
  std::array<OwnedImage, kChildRoles.size()> copies;
  for (size_t i = 0; i < copies.size(); ++i) {
    Image* present = child(kChildRoles[i]);
    if (present) MRC_TRY(carry(kChildRoles[i], *present, out ? &copies[i] : nullptr));
  }
  MRC_TRY(takeRaster(type, std::move(raster), out));
  for (size_t i = 0; out && i < copies.size(); ++i) {
    (*out)->setChild(kChildRoles[i], std::move(copies[i]));
  }
  return QK_RESULT::kOk;
}

template <typename First, typename Second>
QK_RESULT Image::inTwoSteps(OwnedImage* out, First first, Second second) {
  OwnedImage copy;
  MRC_TRY(first(out ? &copy : nullptr));
  MRC_TRY(second(out ? *copy : *this));
  if (out) *out = std::move(copy);
  return QK_RESULT::kOk;
}

inline Box ImageBounds(const Image& image) { return boxOf(image.size()); }

// Conversions among the types without a palette, except those that need a second step or end in
// bitonal. They allocate nothing; the target has the source's size.
bool convertsDirectly(PixelType from, PixelType to);
void convertPixels(const Image& source, uint32_t flags, Image& target);

// The new raster adopts the channels.
IpwResult AssembleRgbRaster(IPWState* state, PIXR* red, PIXR* green, PIXR* blue, PIXR** emptySlot);
void FreeRasterListBlock(RasterList* list);

struct CropAndRotateParams {
  double angle = 0;  // In 32768ths of a turn.
  uint32_t percent = 100;
  std::array<uint32_t, 8> values = {};
};

CropAndRotateParams MakeCropAndRotateParams(const std::array<uint32_t, 8>& values,
                                            int32_t milliDegrees);

}  // namespace mrc
