// The QD API: instances, images and tasks, all known by their handles.
//
// A handle that names nothing of the right kind answers kBadInstanceHandle, kBadImageHandle or
// kBadTaskHandle, and so does an image of another instance. Outputs are written on success only.
#pragma once

#include <cstdint>

#include "Mrc/src/qd/band_reader.h"
#include "Mrc/src/qd/image_task.h"
#include "Mrc/src/qd/layer_list.h"
#include "Mrc/src/qd/pixel_type.h"

namespace mrc {

// Without memory functions the instance uses the C runtime's. Its images and tasks must be
// destroyed before it is.
QK_RESULT QD_CreateInstance(void* owner, const MemoryFuncs* memory, Handle* instance);
QK_RESULT QD_DestroyInstance(Handle instance);

// All pixels are 0 unless they are asked to be left unset.
QK_RESULT QD_CreateImage(Handle instance, Size size, Resolution resolution, PixelType type,
                         Handle* image, NewPixels pixels = NewPixels::kZero);
// Takes any object of the instance, and with an image the children it owns.
QK_RESULT QD_DestroyImage(Handle instance, Handle image);
// Without `region` the image itself would be cropped, which answers kNotImplemented.
QK_RESULT QD_ExtractRegion(Handle instance, Handle image, const Box& rect, Handle* region);

// Palettes are 16 or 256 times red, green, blue.
QK_RESULT QD_SetImagePalette(Handle instance, Handle image, const uint8_t* palette);
QK_RESULT QD_GetImagePalette(Handle instance, Handle image, uint8_t* palette);
QK_RESULT QD_GetDefaultPalette(Handle instance, int32_t bits, uint8_t* palette);

// The image takes over a child, in place of the one it had; kNoHandle leaves it without. A mask is
// bitonal and of the image's size, and a layer covers the same area.
QK_RESULT QD_AttachMask(Handle instance, Handle image, Handle mask);
QK_RESULT QD_SetForeground(Handle instance, Handle image, Handle layer);
QK_RESULT QD_SetBackground(Handle instance, Handle image, Handle layer);
// These take a layer of any extent, at a position in the base's pixels. It stays the caller's, and
// must live until it is detached.
QK_RESULT QD_SetForegroundAt(Handle instance, Handle base, Handle layer, Point position);
QK_RESULT QD_SetBackgroundAt(Handle instance, Handle base, Handle layer, Point position);
// The layer is the caller's afterwards.
QK_RESULT QD_DetachForeground(Handle instance, Handle image);
QK_RESULT QD_DetachBackground(Handle instance, Handle image);

// Pastes into `target`, or into the list's first image for kNoHandle; see Image::PasteLayers.
QK_RESULT QD_PasteLayers(Handle instance, const LayerList& list, bool consume, Handle target,
                         uint32_t mode);

// Tasks. Their images must outlive them, and the stride must not be 0.
QK_RESULT QD_CreateDecoderTask(Handle instance, Handle image, RowLayout layout, uint32_t reserved,
                               Handle* task);
// Without options the task delivers the image as it is.
QK_RESULT QD_CreateReaderTask(Handle instance, Handle image, RowLayout layout, int32_t bandRows,
                              const RenderSettings* options, Handle* task);
QK_RESULT QD_CreateRenderTask(Handle instance, const LayerList& list, RowLayout layout,
                              int32_t bandRows, const RenderSettings* settings, Handle* task);

QK_RESULT QD_RenderStep(Handle task, uint8_t* buffer, uint32_t plane, uint32_t rowCount);
// The rows are read even when `reserved` is not (0, 0), which answers kBadParam.
QK_RESULT QD_ReadLines(Handle task, uint8_t* buffer, uint32_t plane, Point reserved, uint32_t line,
                       uint32_t rowCount);
QK_RESULT QD_WriteStrip(Handle task, const uint8_t* buffer, uint32_t plane, uint32_t rowCount);
// The raster that a decoder task writes to.
QK_RESULT QD_GetTaskImage(Handle task, PIXR** raster);
QK_RESULT QD_DestroyTask(Handle task);

inline constexpr uint32_t kFinishKeepsDither = 0x1;

struct FinishRecord {
  static constexpr uint32_t kSize = 16;  // Identifies the layout; not its size in memory.

  uint32_t size = kSize;
  Handle context = kNoHandle;  // A FinishContext. One that is made here is the caller's to destroy.
};

// Destroys the task, unless it fails. Under kFinishKeepsDither, a task that renders first leaves
// its dither state in the record's context.
QK_RESULT QD_GetFinishEx(Handle task, uint32_t flags, FinishRecord* record);

}  // namespace mrc
