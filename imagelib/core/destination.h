// The destination slot that every raster-producing operation takes.
//
// An empty slot receives a new raster. A raster already there is reused if it matches the result:
// the same channels, model, colour map, depth and frame, a resolution within 8 dpi, and a size
// within one frame width. What does not fit it then overflows into its frame.
#pragma once

#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

// The columns and rows of a result that fall into the destination's right and bottom frame.
struct Overflow {
  int32_t columns = 0;
  int32_t rows = 0;
};

IpwResult wp_checkDestination(IPWState* state, const PixrShape& result, const PIXR* destination,
                              Overflow* overflow);

// `created` is optional. The Cleared forms zero a raster they make.
IpwResult wp_getOrCreateDest(IPWState* state, const PixrShape& result, PIXR** slot,
                             Overflow* overflow, bool* created);
IpwResult wp_getOrCreateClearedDest(IPWState* state, const PixrShape& result, PIXR** slot,
                                    Overflow* overflow, bool* created);
// The Gray forms ask for one plain channel, whatever channels, model and map `result` has.
IpwResult wp_getOrCreateGrayDest(IPWState* state, const PixrShape& result, PIXR** slot,
                                 Overflow* overflow, bool* created);
IpwResult wp_getOrCreateClearedGrayDest(IPWState* state, const PixrShape& result,
                                        bool clearExisting, PIXR** slot, Overflow* overflow,
                                        bool* created);
IpwResult wp_makeDestLikeSource(IPWState* state, const PIXR* source, PIXR** slot,
                                Overflow* overflow, bool* created);
IpwResult wp_makeClearedDestLikeSource(IPWState* state, const PIXR* source, PIXR** slot,
                                       Overflow* overflow, bool* created);

IpwResult wp_clearDestOverflow(IPWState* state, PIXR* destination, Overflow overflow);
IpwResult i_clearPixrOverflow(const PlaneView& plane, Overflow overflow);

// A slot for the length of one operation. A raster made here reaches the slot only through keep(),
// and is destroyed on any other way out.
class Destination {
 public:
  Destination(IPWState* state, PIXR** slot) : state_(state), slot_(slot), made_(state) {}

  IpwResult prepare(const PixrShape& result) { return prepareWith(wp_getOrCreateDest, result); }
  IpwResult prepareCleared(const PixrShape& result) {
    return prepareWith(wp_getOrCreateClearedDest, result);
  }
  IpwResult prepareGray(const PixrShape& result) {
    return prepareWith(wp_getOrCreateGrayDest, result);
  }

  PIXR* get() const { return made_ ? made_.get() : *slot_; }
  PIXR& operator*() const { return *get(); }
  bool created() const { return static_cast<bool>(made_); }

  // Zeroes the frame again after a result was written at its full size.
  IpwResult clearOverflow() const { return wp_clearDestOverflow(state_, get(), overflow_); }

  IpwResult keep() {
    if (made_) *slot_ = made_.release();
    return IpwResult::kOk;
  }

 private:
  IpwResult prepareWith(decltype(wp_getOrCreateDest)* getOrCreate, const PixrShape& result) {
    PIXR** slot = slot_ && !*slot_ ? made_.slot() : slot_;
    return getOrCreate(state_, result, slot, &overflow_, nullptr);
  }

  IPWState* state_;
  PIXR** slot_;
  OwnedPixr made_;
  Overflow overflow_;
};

}  // namespace mrc
