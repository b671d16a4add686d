// Keeps the cost of a document's tags in proportion to its size. Many IFDs over the same large data
// would cost their number times its size, and answer kCorrupt.
#pragma once

#include <cstdint>

#include "iolayer/src/tiff/file.h"

namespace mrc::tiff {

// One page's part of the document's total. Only its dearest attempt counts, so that a page may be
// asked for any number of times.
class TagAccount {
 public:
  TagAccount(const File& file, uint64_t& documentTotal) : file_(file), total_(documentTotal) {}

  void beginAttempt() {
    spent_ = 0;
    overdrawn_ = false;
  }
  bool isOverdrawn() const { return overdrawn_; }

  IoResult charge(uint64_t bytes) {
    if (overdrawn_) return IoResult::kCorrupt;
    spent_ += bytes;
    if (spent_ > allowed_) {
      const uint64_t total = total_ + spent_ - allowed_;
      overdrawn_ = !file_.justifies(total);
      if (overdrawn_) return IoResult::kCorrupt;
      total_ = total;
      allowed_ = spent_;
    }
    return IoResult::kOk;
  }

  // Calls read(), and charges what it asks of the file.
  template <typename Read>
  IoResult chargeFor(Read read) {
    if (overdrawn_) return IoResult::kCorrupt;
    const uint64_t before = file_.bytesRequested();
    const IoResult result = read();
    MRC_TRY(charge(file_.bytesRequested() - before));
    return result;
  }

 private:
  const File& file_;
  uint64_t& total_;
  uint64_t spent_ = 0;
  uint64_t allowed_ = 0;
  bool overdrawn_ = false;
};

}  // namespace mrc::tiff
