// Cuts and joins AVL trees of symbols without changing them.
#include "jb2/src/libjbig2/symbol_list.h"

#include <algorithm>
#include <utility>

namespace mrc {

// Builds one numbered sequence from runs of other lists' symbols. Appending slices each run's tree
// into a piece, finishing joins the pieces under one root, and look-ups then walk down from it.
// Forks are not changed once made: cutting and joining make new ones that share the old branches.
// After a fork fails, complete_ stays false and further forks come out as empty trees, so the
// results of append and finish must be checked.
Jb2SymbolRun Jb2SymbolRun::take(uint32_t most) {
  const Jb2SymbolRun front = {tree, first, std::min(most, count)};
  first += front.count;
  count -= front.count;
  return front;
}

bool Jb2SymbolList::append(const Jb2SymbolRun& run) {
  // The sum is taken in 64 bits, so it cannot wrap before it is compared.
  if (!std::in_range<int32_t>(uint64_t{size_} + run.count)) return false;
  size_ += run.count;
  return pieces_.push(slice(run.tree, run.first, run.count)) && complete_;
}

// Joining costs forks by the difference in height, so neighbours are joined pair by pair.
bool Jb2SymbolList::finish() {
  // Five pieces join as 0-1 and 2-3, then 0-2, then 0-4, which keeps their order and leaves the
  // whole in piece 0.
  for (size_t step = 1; step < pieces_.size(); step *= 2) {
    for (size_t i = 0; i + step < pieces_.size(); i += 2 * step) {
      pieces_[i] = join(pieces_[i], pieces_[i + step]);
    }
  }
  if (!pieces_.empty()) root_ = pieces_[0];
  return complete_;
}

const Jb2Symbol& Jb2SymbolList::operator[](uint32_t id) const {
  const Tree* tree = &root_;
  while (tree->fork) {
    const auto& [front, back] = *tree->fork;
    tree = id < front.count ? &front : &back;
    // The ID becomes relative to the branch entered: past a front of 10, ID 12 is 2 in the back.
    // The caller must keep it below size().
    if (tree == &back) id -= front.count;
  }
  return tree->array[id];
}

Jb2SymbolTree Jb2SymbolList::slice(const Tree& tree, uint32_t first, uint32_t count) {
  if (count == 0) return {};
  // A subtree that is wanted whole is shared as it stands, without a new fork.
  if (count == tree.count) return tree;
  if (!tree.fork) return {.array = tree.array + first, .count = count};
  const auto& [front, back] = *tree.fork;
  if (first >= front.count) return slice(back, first - front.count, count);
  // With 10 in front, a slice of 5 from 8 takes 2 there and 3 from the start of the back.
  const uint32_t inFront = std::min(count, front.count - first);
  return join(slice(front, first, inFront), slice(back, 0, count - inFront));
}

Jb2SymbolTree Jb2SymbolList::join(const Tree& front, const Tree& back) {
  if (front.count == 0) return back;
  if (back.count == 0) return front;
  // Goes down the near side of the taller tree until the heights are within one. The joined part
  // can be one higher than the branch it replaces, which balanced() then evens out.
  if (front.height > back.height + 1) {
    return balanced(front.fork->front, join(front.fork->back, back));
  }
  if (back.height > front.height + 1) {
    return balanced(join(front, back.fork->front), back.fork->back);
  }
  return fork(front, back);
}

// Joins trees whose heights differ by at most two.
Jb2SymbolTree Jb2SymbolList::balanced(const Tree& front, const Tree& back) {
  if (front.height > back.height + 1) {
    const auto& [outer, inner] = *front.fork;
    if (outer.height >= inner.height) return fork(outer, fork(inner, back));
    // The inner branch is the higher one here, so it is split between both sides; moving it whole
    // would leave the new fork uneven.
    return fork(fork(outer, inner.fork->front), fork(inner.fork->back, back));
  }
  if (back.height > front.height + 1) {
    const auto& [inner, outer] = *back.fork;
    if (outer.height >= inner.height) return fork(fork(front, inner), outer);
    return fork(fork(front, inner.fork->front), fork(inner.fork->back, outer));
  }
  return fork(front, back);
}

Jb2SymbolTree Jb2SymbolList::fork(const Tree& front, const Tree& back) {
  Owned<Tree::Fork> made = makeOwned<Tree::Fork>(*memory_, Tree::Fork{front, back});
  // Taken before `made` is moved into the list. Each fork has its own allocation, so growth of the
  // list leaves this pointer good.
  const Tree tree = {nullptr, made.get(), front.count + back.count,
                     std::max(front.height, back.height) + 1};
  complete_ = complete_ && made && forks_.push(std::move(made));
  return complete_ ? tree : Tree{};
}

}  // namespace mrc
