// Making and ending the records.
#include "iolayer/src/tiff/model.h"

namespace mrc::tiff {

using enum IoResult;

// The instance itself comes from kHeap, because its own allocator lives inside it. endInstance has
// to free it the same way, and the caller owns it until then.
IoResult initInstance(Instance** instance) {
  *instance = makeOwned<Instance>(kHeap).release();
  return allocated(*instance != nullptr);
}

IoResult setMallocFuncs(Instance& instance, const Allocator& allocator) {
  // An incomplete set is refused as a whole, and the allocator in place stays.
  if (!isComplete(allocator)) return kInvalidParameter;
  instance.allocator = allocator;
  return kOk;
}

IoResult endInstance(Instance* instance) {
  // The instance is freed on return whatever the answer, so the caller must not use it again even
  // after kOutOfSequence.
  const Owned<Instance> owner(instance, {&kHeap});
  // The state goes first, so that its own memory does not count as still in use. The counter is
  // read before `owner` frees the instance.
  instance->state.reset();
  return GuardBytesInUse(instance->counter) == 0 ? kOk : kOutOfSequence;
}

IoResult getIpwState(Instance& instance, IPWState** state) {
  // Made once and owned by the instance. Workspaces hold only a pointer to it, so they must not
  // outlive the instance.
  if (!instance.state.get()) {
    const Allocator& memory = instance.allocator;
    MRC_TRY(fromLibrary(w_createIPWState(memory, memory, {}, {}, instance.state.slot())));
    instance.state.get()->useMmx = false;  // So that its rasters have the callers' strides.
  }
  *state = instance.state.get();
  return kOk;
}

Image::Image(Page& owner, uint32_t offset, ImageKind kind)
    : page(owner), file(owner.document.file), ifd(offset), masks(file.allocator()) {
  type = owner.document.type;
  desc.kind = kind;
}

// `primary` is built from a page that is still under construction. That works because Image's
// constructor reads only owner.document, which is declared, and so initialised, before it.
Page::Page(Document& owner, uint32_t primaryIfd)
    : document(owner),
      account(owner.file, owner.tagBytes),
      layerCounts(owner.file.allocator()),
      primary(*this, primaryIfd, ImageKind::kPrimary),
      images(owner.file.allocator()),
      leftOut(owner.file.allocator()),
      annotations(owner.file) {
  type = owner.type;
  primary.desc.layer = kMaskLayer;
}

// `pages` is declared after `file` and so destroyed before it, which matters as each image refers
// to the document's file.
Document::Document(Instance& owner, const File& recognised)
    : instance(owner), file(recognised, owner.allocator), pages(owner.allocator) {}

IoResult getPage(Document& document, uint32_t index,
                 IoResult (*locate)(Document& document, uint32_t index, uint32_t* ifd),
                 Page** page) {
  // Asking for page 4 first makes the list five long and fills only the last place. If `locate` or
  // the allocation fails, the place stays null and the next call tries again.
  if (index >= document.pages.size() || !document.pages[index]) {
    uint32_t ifd = 0;
    MRC_TRY(locate(document, index, &ifd));
    if (index >= document.pages.size()) MRC_TRY(allocated(document.pages.resize(index + 1)));
    document.pages[index] = makeOwned<Page>(document.file.allocator(), document, ifd);
  }
  *page = document.pages[index].get();
  MRC_TRY(allocated(*page != nullptr));
  (*page)->account.beginAttempt();
  return kOk;
}

IoPageInfo reportPage(Page& page) {
  page.listingFailure = kOk;
  const IoLeftOut first = page.leftOut.empty() ? IoLeftOut() : page.leftOut[0];
  // The spans point into the page's own vectors and hold only as long as the page does and those
  // vectors are not changed.
  return {page.layerCounts.span(), page.annotationCount, &page, first, page.leftOut.span()};
}

IoResult createImage(Page& page, uint32_t ifd, ImageKind kind, Owned<Image>* image) {
  // Pages may share a chain of IFDs whose tags are never read. No real IFD is smaller than this.
  constexpr uint64_t kBytesPerImage = 64;
  // Charged before the allocation, so a refused image takes no memory.
  MRC_TRY(page.account.charge(kBytesPerImage));
  *image = makeOwned<Image>(page.document.file.allocator(), page, ifd, kind);
  return allocated(*image != nullptr);
}

}  // namespace mrc::tiff
