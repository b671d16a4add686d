// Makes, extends and destroys lists.
#include "jb2/src/libadt/list.h"

#include "jb2/src/liberr/hbx_sm_alloc.h"

namespace mrc {
namespace {

using Node = AdtList::Node;

constexpr int32_t kListClass = 1;
// Lists and nodes share one size class, so every block here is allocated and freed with the same
// class number.
constexpr size_t kBlockSize = hbxSmClassSize(kListClass);
static_assert(sizeof(AdtList) <= kBlockSize && sizeof(Node) <= kBlockSize);

}  // namespace

HbxResult listCreate(const HbxState& state, OwnedList& out) {
  void* block = nullptr;
  MRC_TRY(state.pool.alloc(state.pool.context, kListClass, &block));
  out.reset(new (block) AdtList{&state});
  return HbxResult::kOk;
}

void listDestroy(AdtList* list) {
  const HbxPoolFuncs& pool = list->state->pool;
  for (Node* node = list->head; node;) {
    // The exchange moves `node` on to its successor before the block goes back to the pool, so no
    // freed node is read.
    pool.free(pool.context, kListClass, std::exchange(node, node->next));
  }
  pool.free(pool.context, kListClass, list);
}

HbxResult listInsert(AdtList& list, Node* after, void* data, Node** out) {
  void* block = nullptr;
  MRC_TRY(list.state->pool.alloc(list.state->pool.context, kListClass, &block));
  // `forward` and `backward` are the two links that must come to point at the new node. In an
  // empty list they are head and tail. The node is built from their old values before either is
  // overwritten.
  Node*& forward = after ? after->next : list.head;
  Node*& backward = forward ? forward->previous : list.tail;
  forward = backward = new (block) Node{forward, after, &list, data};
  ++list.count;
  if (out) *out = forward;
  return HbxResult::kOk;
}

HbxResult listAppend(AdtList& list, void* data, Node** out) {
  return listInsert(list, list.tail, data, out);
}

}  // namespace mrc
