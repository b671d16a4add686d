// Following a chain of blocks.
#include "iolayer/src/tiff/block_table.h"

namespace mrc::tiff {

using enum IoResult;

// Gives access by index to a chain that can only be followed forwards, noting where each block's
// entries begin so that none is walked twice. Opening reads nothing and forgets any earlier chain;
// reading an entry first extends the chain as far as its block. A block is recorded only once its
// checks have passed, so a failure leaves the table as it was.
void BlockTable::open(BlockLayout layout, uint32_t numberedEntries) {
  layout_ = layout;
  numberedEntries_ = numberedEntries;
  blocks_.clear();
  nextBlock_ = layout.firstBlock;
}

IoResult BlockTable::reach(uint32_t block) {
  if (block < blocks_.size()) return kOk;
  // Asking beyond an end that is known is the caller's fault; running into it is the file's.
  if (!blocks_.empty() && nextBlock_ == 0) return kInvalidParameter;
  while (blocks_.size() <= block) MRC_TRY(appendBlock());
  return kOk;
}

IoResult BlockTable::readEntry(uint32_t index, Record& entry) {
  if (layout_.entriesPerBlock == 0) return kInternalError;
  // With 10 entries of 12 bytes to a block, index 23 lies in block 2, 36 bytes after its entries
  // begin.
  const uint32_t block = index / layout_.entriesPerBlock;
  MRC_TRY(reach(block));
  const uint32_t within = index % layout_.entriesPerBlock * layout_.entryBytes;
  return entry.read(file_, blocks_[block] + within, layout_.entryBytes);
}

IoResult BlockTable::appendBlock() {
  if (nextBlock_ < kHeaderBytes) return kCorrupt;
  uint16_t number = 0;
  uint32_t next = 0;
  const Extent entries = {nextBlock_ + sizeof number, layout_.entriesPerBlock * layout_.entryBytes};
  MRC_TRY(readNumber(file_, nextBlock_, &number));
  MRC_TRY(readNumber(file_, entries.offset + entries.size, &next));
  if (numberedEntries_ != 0) MRC_TRY(checkEntryNumbers(entries));
  if (number != blocks_.size() + 1) return numberedEntries_ != 0 ? kInternalError : kCorrupt;

  MRC_TRY(allocated(blocks_.push(entries.offset)));
  nextBlock_ = next;
  return kOk;
}

IoResult BlockTable::checkEntryNumbers(Extent entries) const {
  IoBuffer bytes;
  MRC_TRY(file_.readBlock(entries, bytes));
  ByteReader fields = file_.fieldsOf(bytes.span());
  uint64_t index = blocks_.size() * layout_.entriesPerBlock;
  // The last block may be partly used: of 25 numbered entries, 10 to a block, the third block has
  // 20 to 24 checked.
  for (; fields.remaining() != 0 && index < numberedEntries_; ++index) {
    if (file_.fieldsOf(fields.take(layout_.entryBytes)).u16() != index) return kCorrupt;
  }
  return kOk;
}

}  // namespace mrc::tiff
