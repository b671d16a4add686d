// The left-out raster operations that the core calls.
#include "imagelib/core/ops_services.h"

namespace mrc {

IpwResult i_rasterLine(const PlaneView&, Point, Point, uint32_t) {
  return IpwResult::kNotImplemented;
}
IpwResult w_blackPreservingArbScale(IPWState*, const PIXR*, Resolution, PIXR**) {
  return IpwResult::kNotImplemented;
}

}  // namespace mrc
