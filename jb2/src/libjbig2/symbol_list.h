// Numbered symbols: those that a dictionary exports, and those that a text region may name.
//
// A dictionary of a few bytes can export all the symbols of another twice over, so copies would
// soon fill any memory. A list is therefore a tree that shares its branches with the lists it was
// cut from. It is kept balanced, so that no chain of dictionaries makes a look-up slow.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "jb2/src/libadt/blit.h"

namespace mrc {

// A symbol's pixels stay in the bitmap that its dictionary decoded them into.
using Jb2Symbol = BitmapSlice;

// An array of symbols at height 0, and else two trees in a row. It owns neither.
struct Jb2SymbolTree {
  struct Fork;

  const Jb2Symbol* array = nullptr;
  const Fork* fork = nullptr;
  uint32_t count = 0;
  int height = 0;
};

// The heights of the two differ by at most one.
struct Jb2SymbolTree::Fork {
  Jb2SymbolTree front;
  Jb2SymbolTree back;
};

// Consecutive symbols of a tree.
struct Jb2SymbolRun {
  Jb2SymbolTree tree;
  uint32_t first = 0;
  uint32_t count = tree.count;

  // Splits off the front of the run.
  Jb2SymbolRun take(uint32_t most);
};

class Jb2SymbolList {
 public:
  explicit Jb2SymbolList(const Allocator& memory)
      : memory_(&memory), pieces_(memory), forks_(memory) {}

  // These are false when memory or numbers run out. What a run points at must outlive the list.
  [[nodiscard]] bool append(const Jb2SymbolRun& run);
  [[nodiscard]] bool finish();

  uint32_t size() const { return size_; }

  // Of a finished list.
  Jb2SymbolRun all() const { return {root_}; }
  const Jb2Symbol& operator[](uint32_t id) const;

 private:
  using Tree = Jb2SymbolTree;

  Tree slice(const Tree& tree, uint32_t first, uint32_t count);
  Tree join(const Tree& front, const Tree& back);
  Tree balanced(const Tree& front, const Tree& back);
  Tree fork(const Tree& front, const Tree& back);

  const Allocator* memory_;
  Vector<Tree> pieces_;
  Vector<Owned<Tree::Fork>> forks_;
  Tree root_;
  uint32_t size_ = 0;
  bool complete_ = true;  // No fork is missing for want of memory.
};

}  // namespace mrc
