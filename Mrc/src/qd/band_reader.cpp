// BandReader, the base of the tasks that render their rows a band at a time.
#include "Mrc/src/qd/band_reader.h"

#include <algorithm>

#include "Mrc/src/qd/instance.h"

namespace mrc {

using enum QK_RESULT;

// Hands out the rows of an output region in whatever amounts the caller asks for, while a subclass
// renders them in bands. configure() keeps the settings and marks the region as pending.
// RenderAndRead() then calls RenderBand() whenever no rows are left over, and the subclass answers
// through offer(), which points ImageReader at the new rows and takes them off pending_. So
// configure() must succeed before the first read.
QK_RESULT BandReader::configure(const RenderSettings& settings, RowLayout layout) {
  if (settings.palette && !isPalette(settings.pixelType)) return kBadParam;
  if (settings.colorRequest != 0 && !ColorModule::IsLoaded()) {
    return kColorModuleNotFound;
  }
  settings_ = settings;
  settings_.region = intersect(settings.region, boxOf(settings.output));
  if (settings_.region.empty()) return kInternalError;
  rowLayout_ = layout;
  restart(settings_.region);
  return kOk;
}

void BandReader::restart(const Box& rows) {
  pending_ = rows;
  rowsAvailable_ = 0;
}

int32_t BandReader::nextRow() const {
  return rowLayout_.has(kTaskBottomUp) ? pending_.y + pending_.height - 1 : pending_.y;
}

QK_RESULT BandReader::offer(const Image& band, const Box& covered) {
  // With rows 20 to 99 pending, a top-down band over 16 to 31 yields 12 fresh rows, read from 4
  // rows down, and leaves 32 to 99.
  const Box fresh = intersect(covered, pending_);
  if (fresh.empty()) return kInternalError;
  MRC_TRY(Init(band, rowLayout_, boxAt({fresh.x - covered.x, fresh.y - covered.y}, fresh.size())));
  rowsAvailable_ = fresh.height;
  pending_.height -= fresh.height;
  if (!rowLayout_.has(kTaskBottomUp)) pending_.y += fresh.height;
  return kOk;
}

QK_RESULT BandReader::RenderAndRead(uint8_t* buffer, uint32_t plane, uint32_t rowCount) {
  uint32_t delivered = 0;
  while (delivered < rowCount && (rowsAvailable_ > 0 || !pending_.empty())) {
    if (rowsAvailable_ == 0) MRC_TRY(RenderBand());
    const uint32_t rows = std::min(rowsAvailable_, rowCount - delivered);
    MRC_TRY(ImageReader::ReadStrip(buffer + ptrdiff_t{rowLayout_.stride} * delivered, plane, rows));
    rowsAvailable_ -= rows;
    delivered += rows;
  }
  return delivered > 0 ? kOk : kEndOfData;
}

}  // namespace mrc
