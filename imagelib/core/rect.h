// RectRec, a rectangle that can stand in a list, and the operations on it.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry.h"
#include "imagelib/core/pixr.h"

namespace mrc {

// Records handed out by the operations below belong to the caller, who ends them with w_freeRect.
// One that is only passed in can simply live on the stack: RectRec{box}.
struct RectRec : Box {
  RectRec* next = nullptr;
  RectRec* prev = nullptr;
  std::array<uint32_t, 4> user = {};  // Travels with copies; never interpreted.
};

// A list is held by its first record, whose `prev` is null.
using RectRecList = RectRec*;

// An offset, then a scale. Results round half away from zero, and sizes stay at least 1.
struct RectTransform {
  Point offset;
  float xScale = 1;
  float yScale = 1;
};

IpwResult w_createRect(IPWState* state, Box box, RectRec** emptySlot);
IpwResult w_freeRect(IPWState* state, RectRec** slot);
// Takes `rect` out of the list and frees it.
IpwResult w_unlinkRect(IPWState* state, RectRec* rect, RectRecList* head);
IpwResult w_freeRectList(IPWState* state, RectRecList* head);
// Makes a record when the slot is empty. The copy is in no list.
IpwResult w_copyRect(IPWState* state, const RectRec* source, RectRec** slot);

// Grows about the centre.
IpwResult w_growRect(IPWState* state, const RectRec* source, Size growth, RectRec** emptySlot);
IpwResult w_offsetScaleRect(IPWState* state, const RectRec* source, RectTransform transform,
                            RectRec** emptySlot);
IpwResult w_offsetScaleRectInPlace(IPWState* state, RectTransform transform, RectRec* rect);
IpwResult w_offsetScaleRectList(IPWState* state, RectTransform transform, RectRecList first);

// A rectangle wholly outside becomes an empty one at the nearest pixel. The slot may hold `rect`.
IpwResult w_clipRectToSize(IPWState* state, const RectRec* rect, Size size, RectRec** slot);
IpwResult w_clipRectToBox(IPWState* state, Box box, RectRec* rect);
IpwResult w_clipRectToPixr(IPWState* state, const PIXR* pixr, const RectRec* rect,
                           RectRec** emptySlot);

IpwResult w_rectBoundingBox(IPWState* state, const RectRec* a, const RectRec* b, RectRec* out);
IpwResult w_rectIntersection(IPWState* state, const RectRec* a, const RectRec* b, RectRec* out);
IpwResult w_isRectInsidePixr(IPWState* state, const PIXR* pixr, const RectRec* rect, bool* inside);
// The rectangle itself when it lies inside the raster, else as w_clipRectToPixr leaves it.
IpwResult areaClippedToPixr(IPWState* state, const PIXR* pixr, const RectRec& rect, Box* area);
// Scales a rectangle of an image of size `from` to the raster, adds a margin and clips it.
IpwResult w_mapRectToPixr(IPWState* state, const RectRec* source, Size from, RectRec* out,
                          const PIXR* pixr, int32_t margin);

}  // namespace mrc
