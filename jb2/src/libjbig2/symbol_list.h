// Numbered symbols: those that a dictionary exports, and those that a text region may name.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "jb2/src/libadt/blit.h"

namespace mrc {

// A symbol's pixels stay in the bitmap that its dictionary decoded them into.
using Jb2Symbol = BitmapSlice;

class Jb2SymbolList;

// Consecutive symbols of a list or, without one, of an array.
struct Jb2SymbolRun {
  const Jb2SymbolList* list = nullptr;
  const Jb2Symbol* array = nullptr;
  uint32_t first = 0;
  uint32_t count = 0;

  // Splits off the front of the run.
  Jb2SymbolRun take(uint32_t most);
};

// Refers to its symbols by runs and copies none: a dictionary of a few bytes can export all those
// of another twice over, so copies would soon fill any memory.
class Jb2SymbolList {
 public:
  explicit Jb2SymbolList(const Allocator& memory) : entries_(memory) {}

  // False when memory or numbers run out. What the run points at must stay where it is.
  [[nodiscard]] bool append(const Jb2SymbolRun& run);

  uint32_t size() const { return size_; }
  Jb2SymbolRun all() const { return {.list = this, .count = size_}; }
  const Jb2Symbol& operator[](uint32_t id) const;

 private:
  struct Entry {
    uint32_t firstId = 0;
    Jb2SymbolRun run;
  };

  Vector<Entry> entries_;
  uint32_t size_ = 0;
};

}  // namespace mrc
