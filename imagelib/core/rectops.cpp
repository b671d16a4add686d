// The operations on rectangle records and their lists.
#include <algorithm>
#include <cmath>
#include <optional>

#include "imagelib/core/properties.h"
#include "imagelib/core/rect.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

// Assigning through this reference replaces the box part alone, so a record's links and `user`
// survive and a listed rectangle can be changed in place.
Box& boundsOf(RectRec* rect) { return *rect; }

// For int64_t or whole double values.
template <typename T>
std::optional<Box> narrowed(T x, T y, T width, T height) {
  for (const T value : {x, y, width, height}) {
    // A negated range test also refuses a NaN, which fails both comparisons.
    if (!(value >= INT32_MIN && value <= INT32_MAX)) return std::nullopt;
  }
  return Box{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
             static_cast<int32_t>(height)};
}

// A NaN scale fails the comparison and is refused like a negative one. Zero passes.
bool isUsable(RectTransform transform) { return transform.xScale >= 0 && transform.yScale >= 0; }

// The offset is added before scaling and does not touch the lengths. With an offset of 2 and a
// scale of 0.5, x = 5 becomes 3.5 and rounds to 4. The result is empty when a value leaves the
// int32_t range.
std::optional<Box> transformed(const Box& box, RectTransform transform) {
  const auto position = [](int32_t value, int32_t offset, float scale) -> double {
    return std::round(static_cast<float>(int64_t{value} + offset) * scale);
  };
  const auto length = [](double value, float scale) {
    // Keeps a box from vanishing: a width of 3 at scale 0.1 rounds to 0 and is raised to 1. A
    // width of 0 becomes 1 too.
    return std::max(std::round(value * scale), 1.0);
  };
  return narrowed(position(box.x, transform.offset.x, transform.xScale),
                  position(box.y, transform.offset.y, transform.yScale),
                  length(box.width, transform.xScale), length(box.height, transform.yScale));
}

// A box that misses the area becomes a box of no size on the nearest pixel: x = 120 in a width of
// 100 gives x = 99 and width 0. `size` must be at least 1 by 1, or std::clamp would get an upper
// bound below its lower one.
Box clippedToSize(const Box& box, Size size) {
  const bool outside =
      box.right() <= 0 || box.bottom() <= 0 || box.x >= size.width || box.y >= size.height;
  if (!outside) return intersect(box, boxOf(size));
  return {std::clamp(box.x, 0, size.width - 1), std::clamp(box.y, 0, size.height - 1), 0, 0};
}

}  // namespace

IpwResult w_createRect(IPWState* state, Box box, RectRec** emptySlot) {
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  IPW_REQUIRE(state, box.width >= 0 && box.height >= 0, kInvalidParameter);
  // The record comes from the state's allocator, so a null state counts as having no memory.
  IPW_REQUIRE(state, state, kOutOfMemory);
  *emptySlot = makeOwned<RectRec>(state->records(), RectRec{box}).release();
  IPW_REQUIRE(state, *emptySlot, kOutOfMemory);
  return kOk;
}

// Without a state there is no allocator to free with, so the slot then keeps its record and the
// result is still kOk.
IpwResult w_freeRect(IPWState* state, RectRec** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  if (state) state->records().destroy(std::exchange(*slot, nullptr));
  return kOk;
}

// Frees the record as well as unlinking it. Only the local pointer is cleared, so the caller must
// drop its own copy.
IpwResult w_unlinkRect(IPWState* state, RectRec* rect, RectRecList* head) {
  IPW_REQUIRE(state, rect && head, kNullPointer);
  const bool first = rect == *head;
  // A record that is neither the head nor has a predecessor cannot belong to this list.
  IPW_REQUIRE(state, first || rect->prev, kInvalidParameter);
  (first ? *head : rect->prev->next) = rect->next;
  if (rect->next) rect->next->prev = first ? nullptr : rect->prev;
  return w_freeRect(state, &rect);
}

// Each pass unlinks the head, which moves `*head` on to the next record, so the loop ends with an
// empty list.
IpwResult w_freeRectList(IPWState* state, RectRecList* head) {
  IPW_REQUIRE(state, head, kNullPointer);
  while (*head) MRC_TRY(w_unlinkRect(state, *head, head));
  return kOk;
}

// Fills the record in the slot, or creates one if the slot is empty. The copy gets the box and
// `user` but null links, so a record reused here must not be part of a list.
IpwResult w_copyRect(IPWState* state, const RectRec* source, RectRec** slot) {
  IPW_REQUIRE(state, source && slot, kNullPointer);
  if (!*slot) IPW_STEP(state, w_createRect(state, *source, slot));
  **slot = {*source, nullptr, nullptr, source->user};
  return kOk;
}

IpwResult w_growRect(IPWState* state, const RectRec* source, Size growth, RectRec** emptySlot) {
  IPW_REQUIRE(state, source && emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  const int64_t width = std::max<int64_t>(int64_t{source->width} + growth.width, 1);
  const int64_t height = std::max<int64_t>(int64_t{source->height} + growth.height, 1);
  // Halving each length separately keeps x + width / 2 fixed. For x = 10, width 5 and growth 4,
  // the width is 9 and x is 10 - 4 + 2 = 8, so the centre stays at 12. The 64-bit lengths keep the
  // sums from overflowing.
  const auto grown = narrowed(source->x - width / 2 + source->width / 2,
                              source->y - height / 2 + source->height / 2, width, height);
  IPW_REQUIRE(state, grown, kInvalidParameter);
  IPW_STEP(state, w_createRect(state, *grown, emptySlot));
  return kOk;
}

IpwResult w_offsetScaleRectInPlace(IPWState* state, RectTransform transform, RectRec* rect) {
  IPW_REQUIRE(state, rect, kNullPointer);
  IPW_REQUIRE(state, isUsable(transform), kInvalidParameter);
  // Worked out in full before anything is stored, so a refused transform leaves the rectangle as
  // it was.
  const std::optional<Box> result = transformed(*rect, transform);
  IPW_REQUIRE(state, result, kInvalidParameter);
  boundsOf(rect) = *result;
  return kOk;
}

IpwResult w_offsetScaleRect(IPWState* state, const RectRec* source, RectTransform transform,
                            RectRec** emptySlot) {
  IPW_REQUIRE(state, source && emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  // Transforming a local copy first means that a bad scale or an overflow is found before a record
  // is allocated.
  RectRec result = *source;
  MRC_TRY(w_offsetScaleRectInPlace(state, transform, &result));
  IPW_STEP(state, w_copyRect(state, &result, emptySlot));
  return kOk;
}

IpwResult w_offsetScaleRectList(IPWState* state, RectTransform transform, RectRecList first) {
  IPW_REQUIRE(state, first, kNullPointer);
  IPW_REQUIRE(state, isUsable(transform), kInvalidParameter);
  for (RectRec* rect = first; rect; rect = rect->next) {
    // A failure stops the walk here, and the rectangles before this one stay transformed.
    IPW_STEP(state, w_offsetScaleRectInPlace(state, transform, rect));
  }
  return kOk;
}

IpwResult w_clipRectToSize(IPWState* state, const RectRec* rect, Size size, RectRec** slot) {
  IPW_REQUIRE(state, rect && slot, kNullPointer);
  IPW_REQUIRE(state, !boxOf(size).empty(), kInvalidParameter);
  // When the slot already holds `rect`, the clip is done in place. A copy onto itself would clear
  // its links and cut it out of its list.
  if (*slot != rect) IPW_STEP(state, w_copyRect(state, rect, slot));
  boundsOf(*slot) = clippedToSize(*rect, size);
  return kOk;
}

IpwResult w_clipRectToBox(IPWState* state, Box box, RectRec* rect) {
  IPW_REQUIRE(state, rect, kNullPointer);
  IPW_REQUIRE(state, !box.empty(), kInvalidParameter);
  boundsOf(rect) = intersect(*rect, box);
  return kOk;
}

IpwResult w_clipRectToPixr(IPWState* state, const PIXR* pixr, const RectRec* rect,
                           RectRec** emptySlot) {
  IPW_STEP(state, checkAnyPixr(state, pixr));
  IPW_REQUIRE(state, rect && emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  IPW_STEP(state, w_clipRectToSize(state, rect, shapeOf(*pixr).size(), emptySlot));
  return kOk;
}

IpwResult w_rectBoundingBox(IPWState* state, const RectRec* a, const RectRec* b, RectRec* out) {
  IPW_REQUIRE(state, a && b && out, kNullPointer);
  // Taken in 64 bits, because two boxes far apart can span more than an int32_t width holds; that
  // is refused below. `out` may be `a` or `b`, as it is written last.
  const int64_t x = std::min(a->x, b->x);
  const int64_t y = std::min(a->y, b->y);
  const auto bounds =
      narrowed(x, y, std::max(a->right(), b->right()) - x, std::max(a->bottom(), b->bottom()) - y);
  IPW_REQUIRE(state, bounds, kInvalidParameter);
  boundsOf(out) = *bounds;
  return kOk;
}

IpwResult w_rectIntersection(IPWState* state, const RectRec* a, const RectRec* b, RectRec* out) {
  IPW_REQUIRE(state, a && b && out, kNullPointer);
  boundsOf(out) = intersect(*a, *b);
  return kOk;
}

IpwResult w_isRectInsidePixr(IPWState* state, const PIXR* pixr, const RectRec* rect, bool* inside) {
  IPW_REQUIRE(state, rect && inside, kNullPointer);
  IPW_STEP(state, checkAnyPixr(state, pixr));
  *inside = boxOf(shapeOf(*pixr).size()).contains(*rect);
  return kOk;
}

IpwResult areaClippedToPixr(IPWState* state, const PIXR* pixr, const RectRec& rect, Box* area) {
  bool inside = false;
  // Has to come first, since it checks the raster before its shape is read below.
  MRC_TRY(w_isRectInsidePixr(state, pixr, &rect, &inside));
  const Size size = shapeOf(*pixr).size();
  IPW_REQUIRE(state, rect.width >= 0 && rect.height >= 0, kInvalidParameter);
  // A rectangle that lies inside is taken unchanged. The others go through clippedToSize, which
  // needs an area that is not empty.
  IPW_REQUIRE(state, inside || !boxOf(size).empty(), kInvalidParameter);
  *area = inside ? Box{rect} : clippedToSize(rect, size);
  return kOk;
}

IpwResult w_mapRectToPixr(IPWState* state, const RectRec* source, Size from, RectRec* out,
                          const PIXR* pixr, int32_t margin) {
  IPW_REQUIRE(state, source && out, kNullPointer);
  IPW_STEP(state, checkAnyPixr(state, pixr));
  IPW_REQUIRE(state, from.width != 0 && from.height != 0, kInvalidParameter);
  const Size to = shapeOf(*pixr).size();
  // Multiplies before dividing, in 64 bits, to keep precision. From a width of 200 to one of 100,
  // x = 50 becomes 25, and a margin of 2 then moves it to 23 and adds 4 to the width.
  const auto across = [&](int64_t value) { return value * to.width / from.width; };
  const auto down = [&](int64_t value) { return value * to.height / from.height; };
  const int64_t margins = int64_t{2} * margin;
  const auto mapped = narrowed(across(source->x) - margin, down(source->y) - margin,
                               across(source->width) + margins, down(source->height) + margins);
  IPW_REQUIRE(state, mapped, kInvalidParameter);
  boundsOf(out) = *mapped;
  // `out` is both the rectangle and the slot, so it is clipped in place. If this step fails, `out`
  // already holds the unclipped box.
  IPW_STEP(state, w_clipRectToSize(state, out, to, &out));
  return kOk;
}

}  // namespace mrc
