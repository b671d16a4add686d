// Rendering the selected page: the output settings, and a render from its start to its end.
#include <algorithm>

#include "Mrc/src/reader/decoder.h"
#include "base/scope_guard.h"

namespace mrc {
namespace {

using enum QK_RESULT;

// The most rows a render task is created for. An output of 20 rows asks for 20.
constexpr int32_t kBandRows = 64;

// Lets a clip pass the output by one pixel. A length of 0 wraps, and is refused, at position 0.
bool clipFits(uint64_t start, uint64_t length, uint32_t extent) {
  // In an output 100 wide, start 10 with length 91 gives 100 and passes, while length 92 is
  // refused. The sum is made in 64 bits, so large 32-bit values cannot wrap into range.
  return start + length - 1 <= extent;
}

// A mode that is not known here renders plainly. SetRenderFlagsEx relies on this, as it stores the
// mode unchecked.
uint32_t qualityOf(uint32_t mode) {
  if (mode == kModeSmoothBackground) return kQualitySmooth;
  return mode == kModeSmoothAll ? kQualityBest : kQualityPlain;
}

// These operations tell the host no more than that they failed.
QK_RESULT anyFailure(QK_RESULT code) { return IsSuccessCode(code) ? kOk : kInternalError; }

// One axis of a page, the clip of its output, and one of its items.
struct Axis {
  // In page pixels, as is itemStart.
  int64_t page;
  int64_t pageDpi;
  // The whole page's length in output pixels, the unit of the clip as well.
  int64_t output;
  int64_t clipStart;
  int64_t clipLength;
  int64_t itemStart;
  // In the item's own pixels, which itemDpi and pageDpi turn into page pixels.
  int64_t itemLength;
  int64_t itemDpi;
};

struct AxisPart {
  Coverage coverage = Coverage::kNone;
  // In page pixels, from the start of the clip.
  int32_t offset = 0;
  int32_t start = 0;  // These two in the item's own pixels.
  int32_t length = 0;
};

// value * to / from, of 32-bit values.
int64_t scaled(uint64_t value, uint64_t to, uint64_t from) {
  // The product of two 32-bit values fits in 64 bits, and multiplying first keeps the fraction
  // until the end: 100 * 72 / 300 is 24. The result is rounded down, and `from` must not be 0.
  return saturate<uint32_t>(value * to / from);
}

// Compares clip and item in page pixels, then turns the overlap back into item pixels. Take a page
// of 1000 at 100 dpi, output 500, clip 100 to 300, and an item at 150 of 600 pixels at 200 dpi.
// The clip becomes 200 to 600 and the item 300 long, so lead is -50. The result is kPart with
// offset 0, start 100 and length 500.
AxisPart visiblePartOf(const Axis& axis) {
  // These three are the divisors below, and a resolution comes from the file.
  if (axis.output == 0 || axis.pageDpi == 0 || axis.itemDpi == 0) return {};
  const int64_t clipLength = scaled(axis.clipLength, axis.page, axis.output);
  const int64_t itemLength = scaled(axis.itemLength, axis.pageDpi, axis.itemDpi);
  const int64_t lead = axis.itemStart - scaled(axis.clipStart, axis.page, axis.output);
  // An item that begins just where the clip ends passes this test. With lead and clipLength both
  // 400 and an item 300 long, its length comes out as 0, and MapRecordToOutput drops it as an
  // empty box.
  if (lead + itemLength < 0 || lead > clipLength) return {};

  const int64_t offset = std::max<int64_t>(lead, 0);
  // What the clip cuts off the item's front. It is 0 unless lead is negative.
  const int64_t start = scaled(offset - lead, axis.itemDpi, axis.pageDpi);
  const int64_t length = scaled(clipLength - offset, axis.itemDpi, axis.pageDpi);
  const bool whole = lead >= 0 && lead + itemLength <= clipLength;
  return {whole ? Coverage::kWhole : Coverage::kPart, saturate<int32_t>(offset),
          saturate<int32_t>(start), saturate<int32_t>(std::min(length, axis.itemLength - start))};
}

}  // namespace

// The clip holds left, top, width and height in output pixels, though the size arguments put
// height first.
QK_RESULT mrcDecoder::SetOutputSize(uint32_t height, uint32_t width, const uint32_t* clip) {
  output_.width = width;
  output_.height = height;
  if (!clip) {
    output_.clip = {};
    return kOk;
  }
  if (!clipFits(clip[0], clip[2], width) || !clipFits(clip[1], clip[3], height)) return kBadParam;
  output_.clip = {saturate<int32_t>(clip[0]), saturate<int32_t>(clip[1]),
                  saturate<int32_t>(clip[2]), saturate<int32_t>(clip[3])};
  return kOk;
}

QK_RESULT mrcDecoder::SetRenderFlags(uint32_t flags) {
  MRC_TRY(needDocument());
  output_.flags = flags;
  // A mode from an earlier SetRenderFlagsEx does not outlast this call.
  output_.mode = kModePlain;
  return kOk;
}

QK_RESULT mrcDecoder::SetRenderFlagsEx(uint32_t flags, const RenderFlagsEx* ex) {
  // Comes first because it resets the mode, which would otherwise undo the one set below. The
  // flags hold even if `ex` is then refused.
  MRC_TRY(MapQdResult(SetRenderFlags(flags)));
  if (!ex) return kOk;
  if (ex->size != sizeof *ex || ex->reserved[0] != 0 || ex->reserved[1] != 0) return kBadParam;
  output_.mode = ex->mode;
  return kOk;
}

// Needs the output settings, and a base layer that is already decoded. A render still under way is
// ended first, so the host may start over without FinishRender.
QK_RESULT mrcDecoder::StartRender(uint32_t lineStride) {
  MRC_TRY(needDocument());
  endRender();
  MRC_TRY(checkLayers());
  const LayerItemRecord* base = GetRecord(GetBaseLayer(), kWholeLayer);
  if (!base || !base->image) return kInternalError;
  // renderSettings casts both lengths to int32_t, which a larger value would turn negative.
  if (!std::in_range<int32_t>(std::max(output_.width, output_.height))) return kInternalError;

  // From here on each early return detaches the children and clears renderBase_. Only a created
  // task dismisses it.
  ScopeGuard undo([&] { endRender(); });
  renderBase_ = base->image;
  // A mask is the only base that takes children. attachChildren works on renderBase_, so that must
  // be set by now.
  if (GetBaseLayer() == kLayerMask) MRC_TRY(attachChildren());
  Vector<LayerEntry> list(allocator());
  MRC_TRY(listLayers(list));

  const RenderSettings settings = renderSettings();
  const RowLayout layout = {kTaskBgr, static_cast<int32_t>(lineStride)};
  MRC_TRY(anyFailure(QD_CreateRenderTask(qdInstance_, {list.span()}, layout,
                                         std::min(settings.output.height, kBandRows), &settings,
                                         &renderTask_)));
  undo.dismiss();
  return kOk;
}

// A page that lacks a layer of its file would pass for whole. Only a mask selects the foreground,
// so a page that has one and lacks the other cannot be shown as it was made either.
QK_RESULT mrcDecoder::checkLayers() const {
  // An ifd of 0 means that nothing was left out.
  if (facts_.leftOut.ifd != 0) {
    return facts_.leftOut.cause == IoResult::kUnsupported ? kNoSupport : kBadFileFormat;
  }
  if (GetLayerItemCount(kLayerForeground) == 0 || GetLayerItemCount(kLayerMask) > 0) return kOk;
  return kInternalError;
}

// A layer that was not decoded has no handle, which means no child.
QK_RESULT mrcDecoder::attachChildren() {
  // A layer whose flag is off, or whose first item is broken, is passed over as a success.
  const auto attach = [&](uint32_t flag, uint32_t layer, auto setChildAt) {
    const LayerItemRecord* record = output_.flags & flag ? GetRecord(layer, 0) : nullptr;
    if (!record) return kOk;
    return MapQdResult(setChildAt(qdInstance_, renderBase_, record->image, record->info.position));
  };
  MRC_TRY(attach(kRenderBackground, kLayerBackground, QD_SetBackgroundAt));
  return attach(kRenderForeground, kLayerForeground, QD_SetForegroundAt);
}

// Entry 0 is the base, and the further items follow it, so 3 items make 4 entries. A broken
// further item fails the render, unlike a broken background or foreground under a mask.
QK_RESULT mrcDecoder::listLayers(Vector<LayerEntry>& list) {
  const uint32_t items =
      output_.flags & kRenderFurtherItems ? GetLayerItemCount(kLayerFurtherItems) : 0;
  // Added in 64 bits, so that the largest item count does not wrap to 0.
  if (!list.resize(1 + uint64_t{items})) return kOutOfMemory;
  list[0].image = renderBase_;
  for (uint32_t item = 0; item < items; ++item) {
    const LayerItemRecord* record = GetRecord(kLayerFurtherItems, item);
    if (!record) return kInternalError;
    list[1 + item] = {record->info.position, record->image};
  }
  return kOk;
}

// Foreground and background are both switched on here regardless of the host's flags, which have
// their effect in attachChildren and listLayers.
RenderSettings mrcDecoder::renderSettings() const {
  return {.pixelType = PixelTypeOfFormat(output_.format),
          .flags = qualityOf(output_.mode) | kDitherToBitonal | kUseForeground | kUseBackground,
          .output = {static_cast<int32_t>(output_.width), static_cast<int32_t>(output_.height)},
          .region = output_.clip};
}

QK_RESULT mrcDecoder::RenderNext(void* buffer, uint32_t rowCount) {
  MRC_TRY(needDocument());
  if (!buffer) return kBadParam;
  return anyFailure(QD_RenderStep(renderTask_, static_cast<uint8_t*>(buffer), 0, rowCount));
}

QK_RESULT mrcDecoder::FinishRender() {
  MRC_TRY(needDocument());
  // Reports a finish without a start, or a second finish, which endRender would let pass.
  if (!renderTask_) return kInternalError;
  endRender();
  return kOk;
}

// These calls fail only for a handle that is not the instance's.
void mrcDecoder::endRender() {
  // Each handle is cleared as it is taken, so repeated calls do nothing. The task ends before the
  // children are detached from the base it draws.
  if (const Handle task = std::exchange(renderTask_, kNoHandle)) {
    static_cast<void>(QD_GetFinishEx(task, 0, nullptr));
  }
  // Tested apart from the task, because a StartRender that fails midway leaves a base without one.
  if (const Handle base = std::exchange(renderBase_, kNoHandle)) {
    static_cast<void>(QD_DetachBackground(qdInstance_, base));
    static_cast<void>(QD_DetachForeground(qdInstance_, base));
  }
}

QK_RESULT mrcDecoder::GetPalette(uint8_t* palette) const {
  MRC_TRY(needDocument());
  if (!palette) return kBadParam;
  // The other output formats have no palette to give.
  if (output_.format != OutputFormat::kPalette8) return kBadImageType;
  return anyFailure(QD_GetDefaultPalette(qdInstance_, 8, palette));
}

// Works out each axis by itself and joins the two. A wholly visible item lends its own handle,
// while a cut one gets a handle from QD_ExtractRegion, so whoever releases part->image must look
// at the coverage.
QK_RESULT mrcDecoder::MapRecordToOutput(const LayerItemRecord& record, VisiblePart* part) const {
  const IoImageInfo& item = record.info;
  const Box& clip = output_.clip;
  const AxisPart x =
      visiblePartOf({facts_.width, facts_.resolution.x, output_.width, clip.x, clip.width,
                     item.position.x, item.size.width, item.resolution.x});
  const AxisPart y =
      visiblePartOf({facts_.height, facts_.resolution.y, output_.height, clip.y, clip.height,
                     item.position.y, item.size.height, item.resolution.y});
  *part = {std::min(x.coverage, y.coverage), {x.offset, y.offset}};
  if (part->coverage == Coverage::kWhole) {
    part->image = record.image;
    return kOk;
  }
  const Box visible = {x.start, y.start, x.length, y.length};
  // An axis without overlap has length 0, so an item outside the clip ends here too, as a success
  // with an empty part.
  if (visible.empty()) {
    *part = {};
    return kOk;
  }
  return MapQdResult(QD_ExtractRegion(qdInstance_, record.image, visible, &part->image));
}

}  // namespace mrc
