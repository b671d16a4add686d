// The functions of the QD API for tasks.
#include "Mrc/src/qd/compositor.h"
#include "Mrc/src/qd/qd_api.h"
#include "Mrc/src/qd/qd_call.h"
#include "Mrc/src/qd/region_reader.h"
#include "Mrc/src/support/trace.h"

namespace mrc {
namespace {

using enum QK_RESULT;
using namespace qd;

// body(Task&)
template <typename Task = ImageTask, typename Body>
QK_RESULT withTask(Handle handle, Body body) {
  // Task narrows what a handle may name: QD_GetTaskImage asks for an ImageWriter, so a reader's
  // handle is answered with kBadTaskHandle. That code is returned bare, since without a task there
  // is no owner to reach.
  auto* task = findHandle<Task>(handle);
  if (!task) return kBadTaskHandle;
  return inFrame(task->owner(), [&] { return body(*task); });
}

// The owner stays busy with `id` for as long as the task lives.
template <typename Task, typename... Args>
QK_RESULT createTask(ApiContext& owner, FunctionId id, Handle* handle, Args&... args) {
  auto busy = busyWith(owner, id);
  // Construction takes only the owner, and the arguments follow in Init, which can report failure.
  // Until handOut the task belongs to this pointer, so a failed Init destroys it and leaves the
  // caller without a handle.
  Owned<Task> task = makeApiObject<Task>(owner);
  if (!task) return kOutOfMemory;
  MRC_TRY(task->Init(args...));
  MRC_TRY(handOut(std::move(task), handle));
  // On the earlier returns the destructor of busy ends the mark. Once dismissed, the mark stays
  // until endTask sets kNone.
  busy.dismiss();
  return kOk;
}

// Too late to be cancelled.
QK_RESULT endTask(ImageTask& task) {
  // Fetched first because the task no longer exists after FreeToOwner, while the owner is still
  // needed to clear the status.
  ApiContext& owner = task.owner();
  owner.SetFunctionId(FunctionId::kNone);
  FreeToOwner(&task);
  return owner.ClearStatus();
}

QK_RESULT keepDitherState(const ImageTask& task, FinishRecord* record) {
  // The size is tested before any other field is read, as it tells whether the record has the
  // expected layout.
  if (!record || record->size != FinishRecord::kSize) return kBadParam;
  Owned<FinishContext> made;
  // kNoHandle asks for a new context, and any other value must name an existing one, which is then
  // reused.
  if (record->context == kNoHandle) {
    made = makeApiObject<FinishContext>(task.owner());
    if (!made) return kOutOfMemory;
  }
  // A new context stays owned by made, so if it cannot take the state below it is destroyed and
  // the record keeps kNoHandle.
  auto* context = made ? made.get() : findOwned<FinishContext>(task.owner(), record->context);
  if (!context) return kBadParam;
  // This can be null, for instance when the source of an ImageRegionReader has been destroyed. The
  // context is then kept without taking a state.
  Image* image = task.ditheredImage();
  if (image && !context->TakeDitherState(image->ditherState())) return kBadParam;
  return made ? handOut(std::move(made), &record->context) : kOk;
}

}  // namespace

QK_RESULT QD_CreateDecoderTask(Handle instance, Handle image, RowLayout layout, uint32_t reserved,
                               Handle* task) {
  return withImage(instance, image, [&](Image& target) {
    ApiContext& owner = target.owner();
    MRC_TRY(require(owner, layout.stride != 0, 4));
    // A separate code tells a request for something unsupported from a wrong argument.
    if (reserved != 0) return owner.SetStatus(kNotImplemented, 5);
    MRC_TRY(require(owner, task, 6));
    return createTask<ImageWriter>(owner, FunctionId::kDecode, task, target, layout);
  });
}

QK_RESULT QD_CreateReaderTask(Handle instance, Handle image, RowLayout layout, int32_t bandRows,
                              const RenderSettings* options, Handle* task) {
  return withImage(instance, image, [&](Image& source) {
    ApiContext& owner = source.owner();
    MRC_TRY(require(owner, layout.stride != 0, 4));
    MRC_TRY(require(owner, task, 7));
    // Without options the rows are read by a plain ImageReader, and bandRows has no effect.
    if (!options) return createTask<ImageReader>(owner, FunctionId::kRender, task, source, layout);
    MRC_TRY(source.drawCanvases());
    return createTask<ImageRegionReader>(owner, FunctionId::kRender, task, source, layout, bandRows,
                                         *options);
  });
}

QK_RESULT QD_CreateRenderTask(Handle instance, const LayerList& list, RowLayout layout,
                              int32_t bandRows, const RenderSettings* settings, Handle* task) {
  return withInstance(instance, [&](Instance& owner) {
    MRC_TRY(require(owner, layout.stride != 0, 4));
    MRC_TRY(require(owner, task, 7));
    // Null settings mean default ones here, whereas null options in QD_CreateReaderTask choose
    // another kind of reader. The copy lives only until this call returns.
    const RenderSettings chosen = settings ? *settings : RenderSettings{};
    return createTask<LayerCompositor>(owner, FunctionId::kRender, task, list, layout, bandRows,
                                       chosen);
  });
}

QK_RESULT QD_RenderStep(Handle task, uint8_t* buffer, uint32_t plane, uint32_t rowCount) {
  return withTask(task, [&](ImageTask& found) {
    found.owner().SetFunctionId(FunctionId::kRender);
    return found.ReadStrip(buffer, plane, rowCount);
  });
}

QK_RESULT QD_ReadLines(Handle task, uint8_t* buffer, uint32_t plane, Point reserved, uint32_t line,
                       uint32_t rowCount) {
  return withTask(task, [&](ImageTask& found) {
    found.owner().SetFunctionId(FunctionId::kRender);
    const QK_RESULT read = found.ReadLines(buffer, plane, line, rowCount);
    return reserved == Point{} ? read : kBadParam;
  });
}

QK_RESULT QD_WriteStrip(Handle task, const uint8_t* buffer, uint32_t plane, uint32_t rowCount) {
  return withTask(task,
                  [&](ImageTask& found) { return found.WriteStrip(buffer, plane, rowCount); });
}

QK_RESULT QD_GetTaskImage(Handle task, PIXR** raster) {
  return withTask<ImageWriter>(task, [&](ImageWriter& writer) { return writer.GetImage(raster); });
}

QK_RESULT QD_DestroyTask(Handle task) { return withTask(task, endTask); }

QK_RESULT QD_GetFinishEx(Handle task, uint32_t flags, FinishRecord* record) {
  TraceScope trace("QD_GetFinishEx", kTraceLevel);
  return trace.Return(withTask(task, [&](ImageTask& found) {
    // The record is looked at only under both conditions, so otherwise it may be null. If the
    // state cannot be kept, the function returns before endTask: the task lives on, its owner
    // stays busy, and the caller still has to end it.
    if (found.NeedsRender() && (flags & kFinishKeepsDither)) {
      MRC_TRY(keepDitherState(found, record));
    }
    // Has to come last, since keepDitherState reaches the image through the task.
    return endTask(found);
  }));
}

}  // namespace mrc
