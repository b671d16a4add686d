// A doubly linked list whose records come from the state's small-block pool.
#pragma once

#include <cstdint>

#include "jb2/src/liberr/hbx_state.h"

namespace mrc {

// The list never owns its data.
struct AdtList {
  struct Node {
    Node* next;
    Node* previous;
    AdtList* list;
    void* data;
  };

  const HbxState* state = nullptr;
  Node* head = nullptr;
  Node* tail = nullptr;
  int32_t count = 0;
};

void listDestroy(AdtList* list);
using OwnedList = HbxOwned<AdtList, listDestroy>;
HbxResult listCreate(const HbxState& state, OwnedList& out);

// Puts `data` behind the node `after`, or at the front when that is null.
HbxResult listInsert(AdtList& list, AdtList::Node* after, void* data,
                     AdtList::Node** out = nullptr);
HbxResult listAppend(AdtList& list, void* data, AdtList::Node** out = nullptr);

}  // namespace mrc
