// Builds symbol lists, and follows a symbol's number back to the dictionary that decoded it.
#include "jb2/src/libjbig2/symbol_list.h"

#include <algorithm>
#include <utility>

namespace mrc {

Jb2SymbolRun Jb2SymbolRun::take(uint32_t most) {
  const Jb2SymbolRun front = {list, array, first, std::min(most, count)};
  first += front.count;
  count -= front.count;
  return front;
}

bool Jb2SymbolList::append(const Jb2SymbolRun& run) {
  if (!std::in_range<int32_t>(uint64_t{size_} + run.count)) return false;
  if (!entries_.push({size_, run})) return false;
  size_ += run.count;
  return true;
}

const Jb2Symbol& Jb2SymbolList::operator[](uint32_t id) const {
  for (const Jb2SymbolList* list = this;;) {
    const auto hasBegun = [&](const Entry& entry) { return entry.firstId <= id; };
    const auto& [firstId, run] =
        std::partition_point(list->entries_.begin(), list->entries_.end(), hasBegun)[-1];
    id = run.first + (id - firstId);
    if (!run.list) return run.array[id];
    list = run.list;
  }
}

}  // namespace mrc
