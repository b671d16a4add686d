// The functions of the QD API for instances and images.
#include <algorithm>

#include "Mrc/src/qd/qd_api.h"
#include "Mrc/src/qd/qd_call.h"
#include "Mrc/src/support/trace.h"

namespace mrc {
namespace {

using enum QK_RESULT;
using namespace qd;

// Tests run in order and the first failure decides the status: an 8-bit mask of the wrong size is
// reported as kBadImageType, not as a size error. A mask must match the parent's size exactly,
// while the other roles are judged by CoversSameArea. The 3 passed along is the child's position
// in QD_AttachMask and its siblings.
QK_RESULT checkChild(const Image& parent, ChildRole role, const Image& child) {
  ApiContext& owner = parent.owner();
  MRC_TRY(require(owner, &child != &parent, 3));
  if (role != ChildRole::kMask) return require(owner, parent.CoversSameArea(child), 3);
  if (child.pixelType() != PixelType::kBitonal) return owner.SetStatus(kBadImageType, 3);
  return require(owner, child.size() == parent.size(), 3);
}

// attach(parent, child), unless the handle asks for no child at all.
template <typename Attach>
QK_RESULT withChild(Handle instance, Handle image, ChildRole role, Handle handle, Attach attach) {
  return withImage(instance, image, [&](Image& parent) {
    // Returns before attach runs, so checkChild and placeLayer can count on a child that exists.
    // This makes kNoHandle the way to clear a role, and it succeeds even when the role was empty.
    if (handle == kNoHandle) {
      parent.setChild(role, nullptr);
      return kOk;
    }
    // The child is looked up under the parent's owner, so the parent has to be resolved first.
    auto* child = findOwned<Image>(parent.owner(), handle);
    return child ? attach(parent, *child) : parent.owner().SetStatus(kBadImageHandle, 2);
  });
}

QK_RESULT adoptChild(Handle instance, Handle image, ChildRole role, Handle handle) {
  return withChild(instance, image, role, handle, [&](Image& parent, Image& child) {
    MRC_TRY(checkChild(parent, role, child));
    // From here the parent owns the child and frees it through the child's own allocator, which is
    // why mrcDecoder::decodeMask forgets its handle after QD_AttachMask. Attaching the child that
    // already holds the role is skipped, because it would otherwise get a second owner for the
    // same object.
    if (parent.child(role) != &child) parent.setChild(role, {&child, {&child.allocator()}});
    return kOk;
  });
}

QK_RESULT placeChild(Handle instance, Handle base, ChildRole role, Handle layer, Point position) {
  // Unlike adoptChild, this does not go through checkChild: a layer at an offset is left to
  // placeLayer to judge, and its result goes back unchanged.
  return withChild(instance, base, role, layer, [&](Image& parent, Image& child) {
    return parent.placeLayer(role, child, position);
  });
}

QK_RESULT detachChild(Handle instance, Handle image, ChildRole role) {
  return withImage(instance, image, [&](Image& parent) {
    parent.detachChild(role);
    return kOk;
  });
}

// Checks the whole list before QD_PasteLayers draws or pastes, so a bad last entry leaves the
// images untouched. Entry 0 is the base that the others have to fit.
QK_RESULT checkPasteList(Instance& owner, const LayerList& list) {
  // The size test catches a caller whose LayerEntry has another layout, and the test for an empty
  // list has to come before entries[0] is read.
  MRC_TRY(require(owner, !list.entries.empty() && list.entrySize == sizeof(LayerEntry), 1));
  MRC_TRY(require(owner, list.entries[0].image != kNoHandle, 2));
  const auto* base = findOwned<Image>(owner, list.entries[0].image);
  if (!base) return owner.SetStatus(kBadImageHandle, 3);

  // Starts behind the base, whose own position is not tested. The index goes into the status to
  // tell the entries apart: a missing image in the last of three entries is reported with index 2.
  for (uint32_t i = 1; i < list.entries.size(); ++i) {
    const LayerEntry& entry = list.entries[i];
    if (entry.image == kNoHandle) return owner.SetStatus(kBadParam, 4, i);
    const auto* layer = findOwned<Image>(owner, entry.image);
    if (!layer) return owner.SetStatus(kBadImageHandle, 5, i);
    // Receives the box from FitsAt, which this check has no further use for.
    Box covered;
    if (!Image::FitsAt(entry.position, *base, *layer, &covered)) {
      return owner.SetStatus(kBadParam, 1, i);
    }
  }
  return kOk;
}

}  // namespace

QK_RESULT QD_CreateInstance(void* owner, const MemoryFuncs* memory, Handle* instance) {
  // Without an instance there is nowhere to record a status, so these failures are bare return
  // codes. A null memory is accepted, but a table that is given must have the exact size and be
  // complete.
  if (memory && (memory->size != MemoryFuncs::kSize || !memory->complete())) return kBadParam;
  if (!instance) return kBadParam;
  Owned<Instance> made = makeOwned<Instance>(kHeap, memory);
  if (!made) return kOutOfMemory;
  // A constructor returns nothing, so its failure is read from the instance's status. The instance
  // is still held by made here and is destroyed on this return.
  MRC_TRY(made->GetStatus());
  made->setCancelHook({.user = owner});
  *instance = made.release()->handle();
  return kOk;
}

QK_RESULT QD_DestroyInstance(Handle instance) {
  // An unknown handle gives a null pointer, and the answer is then a bare code, there being no
  // instance to hold a status.
  auto* found = findHandle<Instance>(instance);
  kHeap.destroy(found);
  return found ? kOk : kBadInstanceHandle;
}

QK_RESULT QD_CreateImage(Handle instance, Size size, Resolution resolution, PixelType type,
                         Handle* image, NewPixels pixels) {
  return withInstance(instance, [&](Instance& owner) {
    // The argument numbers fit a count that takes width, height and the two resolutions one by
    // one: 2 and 3 for the size, 6 for the type, 7 for the handle.
    MRC_TRY(require(owner, size.width > 0, 2));
    MRC_TRY(require(owner, size.height > 0, 3));
    MRC_TRY(require(owner, BitsPerPixelOfType(type) != 0, 6));
    // Tested before Image::Create, so that no image is made that could not be handed out.
    MRC_TRY(require(owner, image, 7));
    OwnedImage made;
    MRC_TRY(Image::Create(owner, type, size, resolution, &made, pixels));
    return handOut(std::move(made), image);
  });
}

QK_RESULT QD_DestroyImage(Handle instance, Handle image) {
  return withInstance(instance, [&](Instance& owner) {
    // Looks for an ApiObject, which is wider than the Image lookup that the other functions make.
    auto* object = findOwned<ApiObject>(owner, image);
    if (!object) return owner.SetStatus(kBadImageHandle, 2);
    FreeToOwner(object);
    return kOk;
  });
}

QK_RESULT QD_ExtractRegion(Handle instance, Handle image, const Box& rect, Handle* region) {
  return withImage(instance, image, [&](Image& source) {
    // The rectangle must lie wholly inside and is not clipped: in an image 100 wide, x 90 with
    // width 20 ends at 110 and is refused.
    MRC_TRY(require(source.owner(), !rect.empty() && ImageBounds(source).contains(rect), 3));
    OwnedImage made;
    {
      // The mark ends with this block, before the new image is handed out.
      const auto busy = busyWith(source.owner(), FunctionId::kExtractRegion);
      MRC_TRY(source.drawCanvases());
      // The result is kept instead of returned at once, so that the rendition is dropped after a
      // failed crop too. A null region passes no target to Crop, and nothing is handed out below.
      const QK_RESULT cropped = source.Crop(rect, region ? &made : nullptr);
      source.dropRendition();
      MRC_TRY(cropped);
    }
    return region ? handOut(std::move(made), region) : kOk;
  });
}

QK_RESULT QD_SetImagePalette(Handle instance, Handle image, const uint8_t* palette) {
  return withImage(instance, image, [&](Image& found) {
    MRC_TRY(require(found.owner(), palette, 3));
    return found.SetPalette(palette);
  });
}

QK_RESULT QD_GetImagePalette(Handle instance, Handle image, uint8_t* palette) {
  return withImage(instance, image, [&](Image& found) {
    MRC_TRY(require(found.owner(), palette, 3));
    return found.GetPalette(palette);
  });
}

QK_RESULT QD_GetDefaultPalette(Handle instance, int32_t bits, uint8_t* palette) {
  TraceScope trace("QD_GetDefaultPalette", kTraceLevel);
  return trace.Return(withInstance(instance, [&](Instance& owner) {
    MRC_TRY(require(owner, bits == 4 || bits == 8, 2));
    MRC_TRY(require(owner, palette, 3));
    // Writes as many bytes as the default palette of that depth has. The caller passes no length,
    // so its buffer must have room for them.
    std::ranges::copy(DefaultPalette(bits), palette);
    return kOk;
  }));
}

QK_RESULT QD_AttachMask(Handle instance, Handle image, Handle mask) {
  return adoptChild(instance, image, ChildRole::kMask, mask);
}
QK_RESULT QD_SetForeground(Handle instance, Handle image, Handle layer) {
  return adoptChild(instance, image, ChildRole::kForeground, layer);
}
QK_RESULT QD_SetBackground(Handle instance, Handle image, Handle layer) {
  return adoptChild(instance, image, ChildRole::kBackground, layer);
}
QK_RESULT QD_SetForegroundAt(Handle instance, Handle base, Handle layer, Point position) {
  return placeChild(instance, base, ChildRole::kForeground, layer, position);
}
QK_RESULT QD_SetBackgroundAt(Handle instance, Handle base, Handle layer, Point position) {
  return placeChild(instance, base, ChildRole::kBackground, layer, position);
}
QK_RESULT QD_DetachForeground(Handle instance, Handle image) {
  return detachChild(instance, image, ChildRole::kForeground);
}
QK_RESULT QD_DetachBackground(Handle instance, Handle image) {
  return detachChild(instance, image, ChildRole::kBackground);
}

QK_RESULT QD_PasteLayers(Handle instance, const LayerList& list, bool consume, Handle target,
                         uint32_t mode) {
  return withInstance(instance, [&](Instance& owner) {
    MRC_TRY(checkPasteList(owner, list));
    // Without a target the base receives the layers. Reading entry 0 relies on checkPasteList
    // having refused an empty list.
    auto* image = findOwned<Image>(owner, target != kNoHandle ? target : list.entries[0].image);
    if (!image) return owner.SetStatus(kBadImageHandle, 7);
    const auto busy = busyWith(owner, FunctionId::kPasteLayers);
    for (const LayerEntry& entry : list.entries) {
      // The lookup is not tested for null because checkPasteList has just found each of these
      // handles under the same owner.
      MRC_TRY(findOwned<Image>(owner, entry.image)->drawCanvases());
    }
    return image->PasteLayers(list, consume, mode);
  });
}

}  // namespace mrc
