// An instance's start, end and cancellation.
#include "Mrc/src/qd/instance.h"

#include <iterator>

#include "Mrc/src/support/api_log.h"
#include "Mrc/src/support/trace.h"
#include "imagelib/ops/morphology.h"
#include "imagelib/ops/predefined_strels.h"

namespace mrc {
namespace {

using enum QK_RESULT;

// Start-up tries the structuring elements once each, on a blank raster.
constexpr Size kTrialSize = {32, 32};
constexpr Resolution kTrialResolution = {100, 100};

struct IdRun {
  int32_t first;
  int32_t last;
  int32_t step;
};

constexpr IdRun kTrialOrder[] = {{1, 15, 2}, {2, 16, 2}, {17, 56, 1}};

QK_RESULT mapColorModuleResult(int32_t code) {
  constexpr QK_RESULT kProfileNotFound{-1016};
  constexpr QK_RESULT kResults[] = {kOk,
                                    kInternalError,
                                    kBadParam,
                                    kColorModuleNotFound,
                                    kProfileNotFound,
                                    kNotImplemented,
                                    kOutOfMemory};
  return code >= 0 && code < std::ssize(kResults) ? kResults[code] : kInternalError;
}

// Opens the raster in place with a predefined structuring element.
QK_RESULT RunStructuringElement(IPWState* state, PIXR* raster, int32_t id) {
  STREL* element = nullptr;
  MRC_TRY(IpwToResult(w_getStrel(state, id, &element)));
  return IpwToResult(w_open(state, raster, element, &raster));
}

}  // namespace

Instance::Instance(const MemoryFuncs* memory) {
  SetMemoryFuncs(memory);
  if (isErrorCode(SetStatus(ApiContext::Init() ? StartLibrary() : kInternalError))) return;
  if (!ColorModule::IsLoaded()) ColorModule::Load();
}

Instance::Instance() : Instance(nullptr) {
  if (ColorModule::IsLoaded()) return;
  static_cast<void>(SetStatus(mapColorModuleResult(ColorModule::Load())));
}

Instance::~Instance() {
  cancel_ = {};
  if (state()) static_cast<void>(ShutdownLibrary());  // The state's end releases whatever is left.
  if (ColorModule::IsLoaded()) ColorModule::Unload();
}

QK_RESULT Instance::StartLibrary() {
  MRC_TRY(SetIpwStatus(w_loadStrelSet1(state())));
  MRC_TRY(SetIpwStatus(w_loadStrelSet11(state())));
  OwnedPixr trial(state());
  MRC_TRY(
      SetIpwStatus(w_createPixr(state(), kTrialSize, 1, kTrialResolution, kFrame, trial.slot())));
  for (const IdRun& run : kTrialOrder) {
    for (int32_t id = run.first; id <= run.last; id += run.step) {
      // The frame keeps the first failure, and the other elements still have their turn.
      static_cast<void>(SetStatus(RunStructuringElement(state(), trial.get(), id)));
    }
  }
  return GetStatus();
}

QK_RESULT Instance::ShutdownLibrary() {
  static_cast<void>(SetIpwStatus(w_releaseStrelSet1(state())));
  return SetIpwStatus(w_releaseStrelSet11(state()));
}

void Instance::SetFunctionId(FunctionId id) {
  ApiContext::SetFunctionId(id);
  IsCancelled();
}

int32_t Instance::IsCancelled() {
  const int32_t answer = cancel_.proc ? cancel_.proc(cancel_.user, functionId()) : 0;
  if (answer != 0 && !failed(ClearStatus())) static_cast<void>(SetStatus(kCancel));
  return answer;
}

void Instance::OnMessage(const char* text) { messageChannel().Write(text, kErrorLevel); }

bool Instance::OnStatus(QK_RESULT code) {
  return isErrorCode(code) && code != kCancel && code != kEndOfData;
}

}  // namespace mrc
