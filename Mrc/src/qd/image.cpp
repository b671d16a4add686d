// The image object: its making, geometry, children and palette.
#include "Mrc/src/qd/image.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>

#include "imagelib/core/pixr_buffer.h"
#include "imagelib/core/properties.h"
#include "imagelib/ops/color.h"

namespace mrc {

using enum QK_RESULT;

namespace {

// The flags of the rendition cache.
constexpr size_t kFlagA = 0;
constexpr size_t kFlagB = 1;
constexpr size_t kFlagC = 2;

// Whether the coarser of two lengths ends within a pixel of the finer one's last.
bool spansAlike(int32_t ownLength, uint32_t own, int32_t otherLength, uint32_t other) {
  const auto near = [](int64_t length, CoordRange last) {
    return std::abs(length - last.first) <= 1;
  };
  // The last pixel of the finer length is mapped to the coarser grid. Take 300 pixels at 300 dpi
  // against a length at 100 dpi: pixel 299 falls in pixel 99, so lengths 98 to 100 pass. An exact
  // fit differs by 1, as a length is one more than its last index.
  return own > other ? near(otherLength, MapCoord(ownLength - 1, other, own))
                     : near(ownLength, MapCoord(otherLength - 1, own, other));
}

bool isGrayEntry(const uint8_t* entry) { return entry[0] == entry[1] && entry[0] == entry[2]; }

}  // namespace

void ImageHolder::Reset() { image.reset(); }

void RenditionCache::OnCrop(const Box& rect) {
  Reset();
  // The flags outlast a crop only if kFlagC is set and the crop keeps all of `covered`. Otherwise
  // kFlagB goes, and kFlagA too in mode 1. kFlagC is spent either way, so a second crop in a row
  // always takes this branch.
  if (!valid[kFlagC] || !rect.contains(covered)) {
    if (mode == 1) valid[kFlagA] = false;
    valid[kFlagB] = false;
  }
  valid[kFlagC] = false;
}

void RenditionCache::Invalidate() {
  Reset();
  valid = {};
}

Image::Image(ApiContext& owner, PixelType type, OwnedPixr raster)
    : ImageElement(owner),
      raster_(std::move(raster)),
      type_(type),
      scaler_(owner),
      dither_(owner) {}

QK_RESULT Image::Create(ApiContext& owner, PixelType type, Size size, Resolution resolution,
                        OwnedImage* out, NewPixels pixels) {
  PixrShape shape = {size.width, size.height, BitsPerPixelOfType(type), resolution};
  if (type == PixelType::kRgb) {
    // The type gives the bits of a whole pixel, while the shape wants those of one channel. Adopt
    // multiplies the two again for its check.
    shape.depth /= kColorChannels;
    shape.channels = kColorChannels;
    shape.colorModel = ColorModel::kRgb;
  }
  OwnedPixr raster(owner.state());
  const auto createChannels =
      pixels == NewPixels::kZero ? w_createPixrChannels : w_createPixrChannelsNoClear;
  MRC_TRY(IpwToResult(createChannels(owner.state(), shape, raster.slot())));
  return Adopt(owner, type, std::move(raster), out);
}

QK_RESULT Image::Adopt(ApiContext& owner, PixelType type, OwnedPixr raster, OwnedImage* out) {
  if (!raster) return kInternalError;
  const PixrShape shape = shapeOf(*raster);
  if (shape.channels * shape.depth != BitsPerPixelOfType(type)) return kInternalError;
  OwnedImage image = makeApiObject<Image>(owner, type, std::move(raster));
  if (!image) return kOutOfMemory;
  *out = std::move(image);
  return kOk;
}

QK_RESULT Image::takeRaster(PixelType type, OwnedPixr raster, OwnedImage* out) {
  if (out) {
    OwnedImage copy;
    MRC_TRY(Adopt(owner(), type, std::move(raster), &copy));
    // A copy of another type starts with the default palette, since these entries would not fit
    // its pixels.
    if (type == type_) MRC_TRY(copy->SetPalette(palette_.data()));
    *out = std::move(copy);
    return kOk;
  }
  rendition_.Invalidate();
  // This must compare before type_ is overwritten below.
  if (type != type_) palette_ = {};
  raster_ = std::move(raster);
  type_ = type;
  return kOk;
}

QK_RESULT Image::SetResolution(Resolution resolution) {
  // Read before the raster changes, because the layers are scaled by the ratio of new to old.
  // Going from 300 to 600 dpi takes a layer at 100 dpi to 200.
  const Resolution old = this->resolution();
  for (ChildRole role : kLayerRoles) {
    Image* layer = child(role);
    if (!layer) continue;
    const Point own = {saturate<int32_t>(layer->GetXResolution()),
                       saturate<int32_t>(layer->GetYResolution())};
    const Point scaled = mapPoint(own, resolution, old);
    MRC_TRY(
        layer->SetResolution({static_cast<uint32_t>(scaled.x), static_cast<uint32_t>(scaled.y)}));
  }
  MRC_TRY(IpwToResult(w_setPixrResolution(state(), raster(), resolution)));
  Image* mask = child(ChildRole::kMask);
  return mask ? mask->SetResolution(resolution) : kOk;
}

bool Image::CoversSameArea(const Image& other) const {
  const Resolution own = wholeDpi(resolution());
  const Resolution others = wholeDpi(other.resolution());
  return spansAlike(GetWidth(), own.x, other.GetWidth(), others.x) &&
         spansAlike(GetHeight(), own.y, other.GetHeight(), others.y);
}

Box Image::MapRect(const Box& rect, const Image& to, const Image& from) {
  return mrc::MapRect(rect, wholeDpi(to.resolution()), wholeDpi(from.resolution()));
}

Image* Image::layerInUse(ChildRole role, uint32_t flags) const {
  // Any role but kForeground is tested against the background flag, so only layer roles make sense
  // here.
  const uint32_t flag = role == ChildRole::kForeground ? kUseForeground : kUseBackground;
  return (flags & flag) != 0 ? child(role) : nullptr;
}

bool Image::usesLayers(uint32_t flags) const {
  return layerInUse(ChildRole::kForeground, flags) || layerInUse(ChildRole::kBackground, flags);
}

PixelType Image::childType(ChildRole role) const {
  const Child& present = slot(role);
  return present.image && present.canvasFor == PixelType::kNone ? present.image->type_
                                                                : present.canvasFor;
}

void Image::setChild(ChildRole role, OwnedImage child) {
  Child& present = slot(role);
  // The same image must not have two owners.
  if (child && child.get() == present.owned.get()) static_cast<void>(present.owned.release());
  // Taken before the move empties `child`. Assigning the whole slot also clears canvas and
  // canvasFor.
  Image* image = child.get();
  present = {image, std::move(child)};
}

QK_RESULT Image::placeLayer(ChildRole role, Image& layer, Point position) {
  // A layer that this image already owns stays as it is, and `position` is ignored.
  if (slot(role).owned.get() == &layer) return kOk;
  std::optional<Box> canvas;
  if (!CoversSameArea(layer)) {
    const Size size = MapRect(ImageBounds(*this), layer, *this).size();
    PixrGeometry geometry;  // It must be one that could be drawn.
    const int32_t depth = isPalette(layer.type_) ? 8 : layer.plane().depth;
    MRC_TRY(IpwToResult(i_computePixrGeometry(*state(), size, depth, kFrame, &geometry)));
    // The canvas is kept in the layer's pixels, where the layer's own corner is 0, 0. At equal
    // resolutions a layer placed at 10, 20 gets a canvas that starts at -10, -20 and has the size
    // of this image. Negating in 64 bits avoids overflow for the lowest 32-bit value.
    const Point corner = MapRect(boxAt(position, {}), layer, *this).corner();
    canvas =
        boxAt({saturate<int32_t>(-int64_t{corner.x}), saturate<int32_t>(-int64_t{corner.y})}, size);
  }
  slot(role) = {.image = &layer, .canvas = canvas};
  return kOk;
}

Box Image::canvasOf(ChildRole role) const {
  // The argument of value_or is evaluated even when a canvas is set, so the child must exist.
  return slot(role).canvas.value_or(ImageBounds(*child(role)));
}

QK_RESULT Image::drawCanvases() {
  for (ChildRole role : kLayerRoles) {
    if (slot(role).canvas) MRC_TRY(drawCanvas(role));
  }
  return kOk;
}

QK_RESULT Image::drawCanvas(ChildRole role) {
  Image& layer = *child(role);
  // A palette need not hold white, so its pixels are spelt out.
  const PixelType type = isPalette(layer.type_) ? PixelType::kRgb : layer.type_;
  OwnedImage colors;
  if (type != layer.type_) MRC_TRY(layer.ConvertType(type, 0, {}, nullptr, &colors));

  const Box whole = canvasOf(role);
  OwnedImage canvas;
  MRC_TRY(Create(owner(), type, whole.size(), layer.resolution(), &canvas));
  // Create leaves the pixels 0, and the area around the layer has to be white.
  MRC_TRY(canvas->Fill());
  // Only the part of the layer inside the canvas is copied, shifted by the canvas corner: with
  // whole.x at -10, layer column 0 lands in canvas column 10.
  if (const Box shown = intersect(whole, ImageBounds(layer)); !shown.empty()) {
    MRC_TRY(canvas->Merge(boxAt({shown.x - whole.x, shown.y - whole.y}, shown.size()),
                          colors ? colors.get() : &layer, shown.corner(), MergeMode::kCopy));
  }
  setChild(role, std::move(canvas));
  // Has to follow setChild, which resets the slot. The layer is still there to be read, because
  // placeLayer only borrowed it.
  slot(role).canvasFor = layer.type_;
  return kOk;
}

void Image::detachChild(ChildRole role) {
  Child& present = slot(role);
  // A drawn canvas belongs to the slot alone, so clearing the slot ends it. Any other owned child
  // is released first and lives on.
  if (present.canvasFor == PixelType::kNone) static_cast<void>(present.owned.release());
  present = {};
}

Image::HiddenLayers::HiddenLayers(Image& image, uint32_t keptFlags) : image_(image) {
  for (size_t i = 0; i < hidden_.size(); ++i) {
    const ChildRole role = kLayerRoles[i];
    // Swapping with an empty slot moves ownership along with the pointer, so the image sees no
    // layer and nothing is destroyed.
    if (!image.layerInUse(role, keptFlags)) std::swap(hidden_[i], image.slot(role));
  }
}

Image::HiddenLayers::~HiddenLayers() {
  for (size_t i = 0; i < hidden_.size(); ++i) {
    // Slots that were not hidden are left alone. A layer set in a hidden slot meanwhile is swapped
    // out and goes with this object.
    if (hidden_[i].image) std::swap(hidden_[i], image_.slot(kLayerRoles[i]));
  }
}

QK_RESULT Image::GetPalette(uint8_t* out) const {
  if (!isPalette(type_)) return kBadImageType;
  // `out` must have room for the whole palette, whichever one is shown.
  std::copy_n(palette().data(), palette().size(), out);
  return kOk;
}

QK_RESULT Image::SetPalette(const uint8_t* entries) {
  // Null entries bring back the default palette, which takeRaster relies on when it copies an
  // image without its own.
  if (!entries || !isPalette(type_)) {
    palette_ = {};
    return kOk;
  }
  if (!palette_.allocate(allocator(), PaletteSize() * kPaletteEntryBytes)) {
    return kOutOfMemory;
  }
  std::copy_n(entries, palette_.size(), palette_.data());
  return kOk;
}

QK_RESULT Image::HasColorPalette(bool* colored) const {
  if (!isPalette(type_)) return kBadImageType;
  // The type is already checked, so CountPaletteGrays can fail below only on an entry that is not
  // gray.
  uint32_t grays = 0;
  *colored = failed(CountPaletteGrays(&grays));
  return kOk;
}

QK_RESULT Image::CountPaletteGrays(uint32_t* count) const {
  if (!isPalette(type_)) return kBadImageType;
  *count = 0;
  // Marks each gray level once, so repeated entries do not add up: black, black and white count as
  // 2.
  std::bitset<kMaxPaletteEntries> seen;
  const Bytes entries = palette();
  for (size_t at = 0; at < entries.size(); at += kPaletteEntryBytes) {
    if (!isGrayEntry(&entries[at])) return kBadImageType;
    seen[entries[at]] = true;
  }
  *count = static_cast<uint32_t>(seen.count());
  return kOk;
}

QK_RESULT Image::GrayToPaletteIndexTable(int32_t bits, LookupTable* table) {
  constexpr std::array<uint8_t, 4> kFourGrays = {0, 8, 7, 15};
  constexpr int kWhiteFrom = 256 - kGrayEntryStep;
  if (!table || (bits != 4 && bits != 8)) return kInternalError;
  // Only the first 16 table entries are written for 4 bits. There each four grays share an index:
  // 0 to 3 give 0, 4 to 7 give 8, 8 to 11 give 7 and 12 to 15 give 15.
  for (int gray = 0; gray < 1 << bits; ++gray) {
    // Used for 8 bits: kGrayEntryStep neighbouring grays share one entry, and the topmost step
    // goes to kCubeWhite instead of a gray entry.
    const int entry = gray < kWhiteFrom ? kFirstGrayEntry + gray / kGrayEntryStep : kCubeWhite;
    (*table)[gray] = bits == 4 ? kFourGrays[gray / 4] : entry;
  }
  return kOk;
}

CMAP* Image::CreateColorMap(Bytes palette, int32_t capacity) const {
  CMAP* map = nullptr;
  if (failed(w_createColorMap(state(), capacity, &map))) return nullptr;
  // The map and the palette may differ in length, so the copy stops at the shorter. The caller
  // gives the map back through FreeColorMap.
  const size_t count = std::min(map->entries.size(), palette.size() / kPaletteEntryBytes);
  for (size_t i = 0; i < count; ++i) map->entries[i] = paletteEntry(palette, i);
  return map;
}

void Image::FreeColorMap(CMAP* map) const { releaseColorMap(*state(), map); }

}  // namespace mrc
