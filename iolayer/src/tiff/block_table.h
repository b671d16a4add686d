// A table of equal entries, kept in a chain of blocks.
//
// A block is its number (16 bits, from 1), a fixed number of entries, and the offset of the next
// block. The numbers make a loop impossible to follow.
#pragma once

#include <cstdint>

#include "iolayer/src/tiff/file.h"

namespace mrc::tiff {

struct BlockLayout {
  uint32_t entryBytes = 0;
  uint32_t entriesPerBlock = 0;
  uint32_t firstBlock = 0;
};

class BlockTable {
 public:
  explicit BlockTable(const File& file) : file_(file), blocks_(file.allocator()) {}

  // With `numberedEntries`, that many entries begin with their own index, which is checked.
  void open(BlockLayout layout, uint32_t numberedEntries = 0);

  // Follows the chain as far as the given block, counted from 0.
  IoResult reach(uint32_t block);
  IoResult readEntry(uint32_t index, Record& entry);

 private:
  IoResult appendBlock();
  IoResult checkEntryNumbers(Extent entries) const;

  const File& file_;
  BlockLayout layout_;
  uint32_t numberedEntries_ = 0;
  Vector<uint64_t> blocks_;  // Where the entries of each block reached so far begin.
  uint32_t nextBlock_ = 0;
};

}  // namespace mrc::tiff
