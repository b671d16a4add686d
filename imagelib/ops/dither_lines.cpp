// Ordered dither: the threshold matrix, the table of a colour cube, and the loops over lines.
#include <algorithm>

#include "imagelib/ops/dither.h"
#include "imagelib/ops/line_pixels.h"

namespace mrc {
namespace {

using enum IpwResult;

// Must be a power of two, as positions wrap by masking with the side less one.
constexpr uint32_t kMatrixSide = 16;
constexpr int kShadeShift = 2;
constexpr int kThresholdShift = 3;

// The matrix is a permutation of 0 to 255. Each doubling of its side brings two lower bits.
constexpr uint32_t OrderedDitherMatrix(uint32_t x, uint32_t y) {
  uint32_t value = 0;
  for (uint32_t half = 1; half < kMatrixSide; half *= 2) {
    // The lowest coordinate bits are handled first and end up highest in the value, so neighbours
    // differ widely. At (0, 0) the unsigned difference wraps to all ones and the result is 1. At
    // (1, 0) it is 0, which sets this flag in all four rounds, and the result is 235.
    const bool offDiagonal = ((x - y - 1) & half) == 0;
    const bool rightHalf = (x & half) != 0;
    value = value << 2 | uint32_t{offDiagonal} << 1 | uint32_t{rightHalf};
  }
  return value ^ 1;
}

using ThresholdRow = std::array<uint8_t, kMatrixSide>;

constexpr auto kThresholdMatrix = [] {
  std::array<ThresholdRow, kMatrixSide> matrix = {};
  for (uint32_t y = 0; y < kMatrixSide; ++y) {
    // Dropping three bits leaves 0 to 31, each eight times in the matrix: the 235 at (1, 0)
    // becomes 29.
    for (uint32_t x = 0; x < kMatrixSide; ++x)
      matrix[y][x] = OrderedDitherMatrix(x, y) >> kThresholdShift;
  }
  return matrix;
}();

struct Pattern {
  Point phase;
  const OrderedDitherTable& table;
  const uint8_t* indexMap = nullptr;  // For 4-bit output.
};

template <int32_t depth, typename ColumnOf>
void ditherLine(const ColorPlanes& source, int32_t sourceRow, ColumnOf columnOf, Pattern pattern,
                const PlaneView& destination, int32_t y) {
  const uint8_t* red = source[0].row(sourceRow);
  const uint8_t* green = source[1].row(sourceRow);
  const uint8_t* blue = source[2].row(sourceRow);
  // The sum is taken in 64 bits so that a large phase cannot overflow, and the masking also wraps
  // a negative one: -1 gives row 15.
  const ThresholdRow& thresholds =
      kThresholdMatrix[(int64_t{pattern.phase.y} + y) & (kMatrixSide - 1)];
  packLine<depth>(destination.row(y), destination.width, [&](ptrdiff_t x) -> uint32_t {
    const ptrdiff_t byte = rasterByte(columnOf(x));
    const auto& share = pattern.table.share[thresholds[(pattern.phase.x + x) & (kMatrixSide - 1)]];
    // The shares add up to at most the number of colours less one, so a cube of up to 256 colours
    // fits the byte.
    const uint8_t index = share[0][red[byte] >> kShadeShift] +
                          share[1][green[byte] >> kShadeShift] +
                          share[2][blue[byte] >> kShadeShift];
    return depth == 8 ? index : pattern.indexMap[index] & lowBits(depth);
  });
}

// Positions, here and for columns, are sums of steps. Their rounding errors decide which pixel is
// taken, so exact arithmetic would give another picture.
template <int32_t depth, typename ColumnOf>
void ditherLines(const ColorPlanes& source, Box area, ColumnOf columnOf, Pattern pattern,
                 const PlaneView& destination) {
  double position = 0;
  for (int32_t y = 0; y < destination.height; ++y) {
    // Truncation picks the row: 3 source rows over 6 lines give 0, 0, 1, 1, 2, 2. The limit
    // catches a sum that rounding has carried up to the height.
    const int32_t row = std::min(static_cast<int32_t>(position), area.height - 1);
    ditherLine<depth>(source, area.y + row, columnOf, pattern, destination, y);
    position += static_cast<double>(area.height) / destination.height;
  }
}

template <int32_t depth>
void ditherWholeColumns(const ColorPlanes& source, Box area, Pattern pattern,
                        const PlaneView& destination) {
  const auto columnOf = [first = area.x](ptrdiff_t x) { return first + x; };
  ditherLines<depth>(source, area, columnOf, pattern, destination);
}

template <int32_t depth>
IpwResult ditherScaled(const IPWState& state, const ColorPlanes& source, Box area, Pattern pattern,
                       const PlaneView& destination) {
  // Tested first, so an empty destination succeeds even with an empty area, and the later
  // divisions by its width and height never meet zero.
  if (boxOf(destination.size()).empty()) return kOk;
  if (area.empty()) return kInvalidParameter;
  if (area.width == destination.width) {
    ditherWholeColumns<depth>(source, area, pattern, destination);
    return kOk;
  }

  Buffer<int32_t> columns;
  if (!columns.allocate(state.records(), destination.width)) return kOutOfMemory;
  double position = double{kFrame} + area.x;  // The sum starts at the frame's edge.
  for (int32_t& column : columns) {
    column =
        static_cast<int32_t>(std::min(static_cast<int64_t>(position) - kFrame, area.right() - 1));
    position += static_cast<double>(area.width) / destination.width;
  }
  const auto columnOf = [entries = columns.data()](ptrdiff_t x) { return entries[x]; };
  ditherLines<depth>(source, area, columnOf, pattern, destination);
  return kOk;
}

}  // namespace

size_t ip_getOrderedDitherTableSize() { return sizeof(OrderedDitherTable); }

void ip_fillOrderedDitherTable(const CubeLevels& levels, const ToneCurves& curves,
                               OrderedDitherTable* table) {
  constexpr int kShades = OrderedDitherTable::kShades;
  // Blue comes first with place value 1, so that red ends as the most significant. For a 6 x 6 x 6
  // cube the values are 1, 6 and 36, and the largest index is 215.
  uint32_t placeValue = 1;
  for (int32_t c = kColorChannels - 1; c >= 0; --c) {
    const int64_t top = int64_t{levels[c]} - 1;
    for (int threshold = 0; threshold < OrderedDitherTable::kThresholds; ++threshold) {
      for (int shade = 0; shade < kShades; ++shade) {
        const int tone = curves[c][shade << kShadeShift] >> kShadeShift;
        // With 6 levels `top` is 5. Tone 31 gives (160 + 2 * threshold) / 64, which is 2 for
        // thresholds up to 15 and 3 from 16 on, so an area of that tone mixes both levels evenly.
        // A channel with one level adds 0.
        const int64_t level = std::min(((tone + 1) * top + 2 * threshold) / kShades, top);
        table->share[threshold][c][shade] = static_cast<uint8_t>(level * placeValue);
      }
    }
    placeValue *= levels[c];
  }
}

void ip_orderedDither24To8(const ColorPlanes& source, Box area, Point phase,
                           const OrderedDitherTable& table, const PlaneView& destination) {
  // The view is cut to the area's size, so that the row step is exactly 1 and nothing is scaled.
  PlaneView corner = destination.band(0, area.height);
  corner.width = area.width;
  ditherWholeColumns<8>(source, area, {phase, table}, corner);
}

IpwResult ip_orderedDitherScaled24To8(const IPWState& state, const ColorPlanes& source, Box area,
                                      Point phase, const OrderedDitherTable& table,
                                      const PlaneView& destination) {
  return ditherScaled<8>(state, source, area, {phase, table}, destination);
}

// Every index that the cube can produce needs an entry in `indexMap`, and only the low four bits
// of an entry count.
IpwResult ip_orderedDitherScaled24To4(const IPWState& state, const ColorPlanes& source, Box area,
                                      Point phase, const OrderedDitherTable& table,
                                      const uint8_t* indexMap, const PlaneView& destination) {
  return ditherScaled<4>(state, source, area, {phase, table, indexMap}, destination);
}

}  // namespace mrc
