// Built-in set 11 of structuring elements: rings and sparse patterns.
#include "imagelib/core/step.h"
#include "imagelib/ops/predefined_strels.h"

namespace mrc {
namespace {

constexpr uint8_t kIds[] = {46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};
constexpr StrelSet kSet = {kIds, &STRELMGR::set11Loaded};

}  // namespace

IpwResult w_loadStrelSet11(IPWState* state) {
  IPW_TRY(state, i_loadStrelSet(state, kSet));
  return IpwResult::kOk;
}

IpwResult w_releaseStrelSet11(IPWState* state) {
  IPW_TRY(state, i_releaseStrelSet(state, kSet));
  return IpwResult::kOk;
}

}  // namespace mrc
