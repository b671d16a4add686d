// One run of a structuring element over a raster, made of shifted copies of the source.
#include <algorithm>
#include <functional>

#include "imagelib/core/drawing.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/morphology.h"

namespace mrc {
namespace {

using enum IpwResult;
using enum StrelCell;

// Calls visit(offset) for each cell of one kind, until a call fails.
template <typename Visit>
IpwResult forEachCell(const STREL& strel, StrelCell kind, Visit visit) {
  for (int32_t y = 0; y < strel.height; ++y) {
    for (int32_t x = 0; x < strel.width; ++x) {
      // Offsets are relative to the origin: with the origin at (1, 1), cell (0, 1) is visited as
      // (-1, 0).
      if (strel.cell(x, y) == kind) MRC_TRY(visit(Point{x - strel.origin.x, y - strel.origin.y}));
    }
  }
  return kOk;
}

// A source and a destination, as far as both reach.
class Run {
 public:
  // A source of 100 x 50 and a destination of 80 x 60 share an image of 80 x 50. The fills and
  // combinations of ip_dilate and ip_erode stay within it.
  Run(const PlaneView& source, const PlaneView& destination)
      : source_(source),
        destination_(destination),
        image_(intersect(boxOf(source.size()), boxOf(destination.size()))) {}

  Box image() const { return image_; }

  // The pixels of `area` whose neighbour at `offset` lies in the image.
  Box reach(Box area, Point offset) const {
    // Moving the image by the negated offset gives the pixels whose neighbour exists. In an image
    // 10 wide, offset 3 leaves columns 0 to 6, and offset -3 leaves columns 3 to 9.
    return intersect(area, boxAt({-offset.x, -offset.y}, image_.size()));
  }

  IpwResult fill(Box area, RopCode code) const {
    return area.empty() ? kOk : i_rasterop(destination_, area, code);
  }

  // Combines each pixel of `area` with its neighbour in the source, where it has one.
  IpwResult combine(Box area, RopCode code, Point offset) const {
    // Narrowing first keeps the source position below from becoming negative. Pixels without a
    // neighbour keep their value.
    area = reach(area, offset);
    if (area.empty()) return kOk;
    return i_rasterop(destination_, area, code, source_, {area.x + offset.x, area.y + offset.y});
  }

  // A blank source needs no pass for each cell. Every reader opens one 56 times as it starts.
  bool sourceIsBlank() const {
    for (int32_t y = 0; y < image_.height; ++y) {
      // Whole words are tested, so bits beyond the image's width can make the source count as not
      // blank. That costs the full passes but does not change the result.
      const uint32_t* line = source_.words(y);
      if (std::any_of(line, line + source_.wordsPerRow(), std::identity())) return false;
    }
    return true;
  }

 private:
  PlaneView source_;
  PlaneView destination_;
  Box image_;
};

IpwResult drive(IPWState* state, decltype(ip_dilate)* driver, const PIXR& source,
                const STREL& strel, PIXR& destination) {
  // Clearing has to come before the driver, or it would wipe the result. The driver itself writes
  // no more than the part both rasters share.
  if (state->clearDest) {
    IPW_STEP(state, w_clearPixr(state, &destination));
    IPW_STEP(state, w_setFrameBits(state, &destination, false));
  }
  IPW_STEP(state, driver(viewOf(source), strel, viewOf(destination)));
  return kOk;
}

IpwResult compile(IPWState* state, const STREL* strel, decltype(i_getDilateAsmSize)* getSize) {
  IPW_REQUIRE(state, strel, kNullPointer);
  uint32_t size = 0;
  const IpwResult result = getSize(*strel, &size);
  // The size functions below answer kNotImplemented, and here that is success: ip_dilate and
  // ip_erode work without generated code. Any other answer is returned to the caller.
  IPW_REQUIRE(state, result == kNotImplemented, result);
  return kOk;
}

IpwResult noCode(uint32_t* size, uint32_t* parameter = nullptr) {
  if (size) *size = 0;
  if (parameter) *parameter = 0;
  return kNotImplemented;
}

}  // namespace

IpwResult ip_dilate(const PlaneView& source, const STREL& strel, const PlaneView& destination) {
  if (strel.width < 1 || strel.height < 1) return kInvalidParameter;
  // A lone cell that is no hit leaves the destination untouched, not even cleared. A larger
  // element without hits does clear it.
  if (strel.cells.size() == 1 && strel.cells[0] != kHit) return kOk;
  const Run run(source, destination);
  // The OR passes only add pixels, so they need a cleared start. This happens before the source is
  // read, so the two planes must not share pixels.
  MRC_TRY(run.fill(run.image(), kRopClear));
  if (run.sourceIsBlank()) return kOk;
  return forEachCell(strel, kHit, [&](Point offset) {
    // The offset is negated because a destination pixel looks back to the source pixel that
    // reaches it. With a hit at (2, 0), source column 5 sets column 7, which reads its neighbour
    // at -2.
    return run.combine(run.image(), kRopOr, {-offset.x, -offset.y});
  });
}

IpwResult ip_erode(const PlaneView& source, const STREL& strel, const PlaneView& destination) {
  if (strel.width < 1 || strel.height < 1) return kInvalidParameter;
  if (strel.cells.size() == 1 && strel.cells[0] == kIgnore) return kOk;
  const Run run(source, destination);
  // Read before the destination is written, as the core depends on it.
  const bool blank = run.sourceIsBlank();

  // Only pixels for which every hit falls on the image can survive.
  Box core = run.image();
  MRC_TRY(forEachCell(strel, kHit, [&](Point offset) {
    // Each hit narrows the core further: hits at -1 and 1 in a width of 10 leave columns 1 to 8.
    // In a blank source a single hit empties it. With no hits the core stays the whole image.
    core = blank ? Box{} : run.reach(core, offset);
    return kOk;
  }));
  MRC_TRY(run.fill(run.image(), kRopClear));
  // The core starts fully set and the passes below only remove pixels; the border outside it stays
  // clear.
  MRC_TRY(run.fill(core, kRopSet));
  // Blank means there is nothing for a miss to remove, so an element of misses alone leaves the
  // whole image set.
  if (blank) return kOk;
  MRC_TRY(forEachCell(strel, kHit, [&](Point to) { return run.combine(core, kRopAnd, to); }));
  // Misses did not narrow the core, so a miss that falls outside the image removes nothing and
  // counts as a clear pixel.
  return forEachCell(strel, kMiss, [&](Point to) { return run.combine(core, kRopSubtract, to); });
}

IpwResult wp_dilate(IPWState* state, const PIXR& source, const STREL& strel, PIXR& destination) {
  return drive(state, ip_dilate, source, strel, destination);
}
IpwResult wp_erode(IPWState* state, const PIXR& source, const STREL& strel, PIXR& destination) {
  return drive(state, ip_erode, source, strel, destination);
}

// Nothing is generated or stored: the element is checked for null and the size function is asked.
// The three functions after this one do the same.
IpwResult wp_compileDilateCode(IPWState* state, const STREL* strel) {
  return compile(state, strel, i_getDilateAsmSize);
}
IpwResult wp_compileLongDilateCode(IPWState* state, const STREL* strel) {
  return compile(state, strel, i_getLongDilateAsmSize);
}
IpwResult wp_compileErodeCode(IPWState* state, const STREL* strel) {
  return compile(state, strel, i_getErodeAsmSize);
}
IpwResult wp_compileLongErodeCode(IPWState* state, const STREL* strel) {
  return compile(state, strel, i_getLongErodeAsmSize);
}

IpwResult i_getDilateAsmSize(const STREL&, uint32_t*) { return kNotImplemented; }
IpwResult i_getLongDilateAsmSize(const STREL&, uint32_t*) { return kNotImplemented; }
// The erode versions also set the size to 0, where the dilate versions leave it alone. compile
// starts from 0, so it sees no difference.
IpwResult i_getErodeAsmSize(const STREL&, uint32_t* size) { return noCode(size); }
IpwResult i_getLongErodeAsmSize(const STREL&, uint32_t* size) { return noCode(size); }
IpwResult i_genDilateAsm() { return kNotImplemented; }
IpwResult i_genLongDilateAsm() { return kNotImplemented; }
IpwResult i_genErodeAsm(uint32_t* size, uint32_t* parameter) { return noCode(size, parameter); }
IpwResult i_genLongErodeAsm(uint32_t* size, uint32_t* parameter) { return noCode(size, parameter); }
IpwResult ip_getLongDilateSEParms() { return kNotImplemented; }
IpwResult ip_getLongErodeSEParms() { return kNotImplemented; }
IpwResult w_rectDilate(IPWState*, const PIXR*, Size, PIXR**) { return kNotImplemented; }
IpwResult w_makeBrickStrel(IPWState*, Size, Point, STREL**) { return kNotImplemented; }
IpwResult i_countBits(const PlaneView&, Box, uint32_t*) { return kNotImplemented; }

}  // namespace mrc
