// The structuring-element managers: one for the process and one for each state.
#include "base/scope_guard.h"
#include "imagelib/core/ops_services.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/strel.h"

namespace mrc {
namespace {

using enum IpwResult;

STRELMGR* sharedManager = nullptr;  // Exists while any state is attached.

// Every element is held through some state, so with the last state gone there are none to free.
void leaveSharedManager() {
  if (--sharedManager->attachedStates == 0) kHeap.destroy(std::exchange(sharedManager, nullptr));
}

void leaveStateList(STRELMGR& manager) {
  STRELMGR** link = &manager.shared->nextState;
  while (*link != &manager) link = &(*link)->nextState;
  *link = manager.nextState;
}

}  // namespace

IpwResult i_createStrelMgr(IPWState* state, STRELMGR** emptySlot) {
  if (*emptySlot) return kInvalidParameter;
  if (!state) return kOutOfMemory;
  Owned<STRELMGR> manager = makeOwned<STRELMGR>(sharedManager ? state->records() : kHeap);
  if (!manager) return kOutOfMemory;
  if (sharedManager) {
    manager->shared = sharedManager;
    manager->nextState = std::exchange(sharedManager->nextState, manager.get());
  }
  *emptySlot = manager.release();
  return kOk;
}

IpwResult i_destroyStrelMgr(IPWState* state, STRELMGR** slot) {
  if (!*slot) return kOk;
  MRC_TRY(i_releaseAllStrels(state, *slot));
  const bool processWide = (*slot)->shared == *slot;
  if (!processWide) leaveStateList(**slot);
  (processWide ? kHeap : state->records()).destroy(std::exchange(*slot, nullptr));
  return kOk;
}

IpwResult i_releaseAllStrels(IPWState* state, STRELMGR* manager) {
  if (!state) return kNullState;
  if (!manager) return kNoStrelManager;
  for (int32_t id = 1; id <= kLastPredefinedStrel; ++id) {
    while (manager->slots[id].references > 0) MRC_TRY(w_releaseStrel(state, manager, id));
  }
  return kOk;
}

IpwResult w_strelMgrAttach(IPWState* state) {
  IPW_REQUIRE(state, state, kNullState);
  if (!sharedManager) IPW_STEP(state, i_createStrelMgr(state, &sharedManager));
  ++sharedManager->attachedStates;
  ScopeGuard leave(leaveSharedManager);
  IPW_STEP(state, i_createStrelMgr(state, &state->strelManager));
  leave.dismiss();
  return kOk;
}

IpwResult w_strelMgrDetach(IPWState* state) {
  IPW_REQUIRE(state, state, kNullState);
  if (!state->strelManager) return kOk;
  IPW_STEP(state, i_destroyStrelMgr(state, &state->strelManager));
  leaveSharedManager();
  return kOk;
}

IpwResult w_getStrel(IPWState* state, int32_t id, STREL** emptySlot) {
  IPW_REQUIRE(state, state, kNullState);
  IPW_REQUIRE(state, state->strelManager, kNoStrelManager);
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kInvalidParameter);
  IPW_REQUIRE(state, id >= 1 && id <= kCustomStrel, kStrelIdOutOfRange);
  *emptySlot = state->strelManager->slots[id].element;
  IPW_REQUIRE(state, *emptySlot, kStrelNotLoaded);
  return kOk;
}

IpwResult w_releaseStrel(IPWState* state, STRELMGR* manager, int32_t id) {
  IPW_REQUIRE(state, state, kNullState);
  if (!manager) manager = state->strelManager;
  IPW_REQUIRE(state, manager, kNoStrelManager);
  IPW_REQUIRE(state, id >= 1 && id <= kCustomStrel, kStrelIdOutOfRange);
  STRELMGR::Slot& own = manager->slots[id];
  STRELMGR::Slot& shared = manager->shared->slots[id];
  IPW_REQUIRE(state, own.references > 0, kInternalError);

  if (&own != &shared && --own.references == 0) own.element = nullptr;
  if (shared.references > 1) {
    --shared.references;
    return kOk;
  }
  // A release through the process-wide manager takes no state's count, so states may still hold
  // the element in name. No step here: once the count is 0, the element has to go.
  for (STRELMGR* holder = manager->shared->nextState; holder; holder = holder->nextState) {
    holder->slots[id] = {};
  }
  shared.references = 0;
  IPW_TRY(state, w_destroyStrel(state, &shared.element));
  return kOk;
}

}  // namespace mrc
