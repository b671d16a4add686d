// Built-in set 1 of structuring elements: lines, squares and diagonals.
#include "imagelib/core/step.h"
#include "imagelib/ops/predefined_strels.h"

namespace mrc {
namespace {

// Pairs a list of ids with the manager flag that marks them as loaded, and leaves the work to the
// loader and releaser common to all sets. Ids 64 and 65, the three-cell diagonals, follow directly
// after 45.
constexpr uint8_t kIds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                            33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 64, 65};
constexpr StrelSet kSet = {kIds, &STRELMGR::set1Loaded};

}  // namespace

IpwResult w_loadStrelSet1(IPWState* state) {
  IPW_TRY(state, i_loadStrelSet(state, kSet));
  return IpwResult::kOk;
}

IpwResult w_releaseStrelSet1(IPWState* state) {
  IPW_TRY(state, i_releaseStrelSet(state, kSet));
  return IpwResult::kOk;
}

}  // namespace mrc
