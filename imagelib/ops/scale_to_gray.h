// Scale-to-gray: reducing a bilevel raster to 4-bit gray. Each output pixel is
// floor(15 * white / area) of a window centred on its position. Outside the source all is white.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

// Both tables are single blocks of the record set.
struct ArbScaleToGrayTab {
  Size source;
  Size output;
  Size window;
  uint32_t weight = 0;  // What one white pixel adds to a level, with 24 fraction bits.

  int64_t windowArea() const { return int64_t{window.width} * window.height; }
};

// Where in a source row the windows of a range of output columns lie. That plan follows this head.
struct ArbScaleToGrayColTab {
  int32_t sourceWidth = 0;
  int32_t windowWidth = 0;
  int32_t count = 0;
  bool shuffles = false;  // Whether the windows can be fetched eight at a time.
};

// The output is no wider than the source. The window is the reduction rounded up, but at most
// `windowLimit`, and at most 32 wide. The depth is 4 or 8; the output has 4 bits with either.
IpwResult w_makeArbScaleToGrayTable(IPWState* state, Size output, Size source, int32_t depth,
                                    Size windowLimit, ArbScaleToGrayTab** emptySlot);
// For `count` columns from `first` on of an output that is `outputWidth` wide.
IpwResult w_makeArbScaleToGrayColumns(IPWState* state, const ArbScaleToGrayTab* table,
                                      int32_t first, int32_t count, int32_t outputWidth,
                                      const PIXR* source, ArbScaleToGrayColTab** emptySlot);
IpwResult w_freeScaleToGrayTable(IPWState* state, ArbScaleToGrayTab** slot);
IpwResult w_freeArbScaleToGrayColumns(IPWState* state, ArbScaleToGrayColTab** slot);

// Writes `rows` output rows, from `firstRow` on, to the top of the destination, which is no wider
// than the column table. Allocates nothing.
IpwResult w_scaleToGrayWithTable(IPWState* state, const PIXR* source, int32_t firstRow,
                                 int32_t rows, const ArbScaleToGrayTab* table,
                                 const ArbScaleToGrayColTab* columns, PIXR* destination);
// As many rows as the destination has.
IpwResult w_scaleToGrayBand(IPWState* state, const PIXR* source, int32_t firstRow,
                            const ArbScaleToGrayTab* table, const ArbScaleToGrayColTab* columns,
                            PIXR* destination);

// The fixed factors, in tenths, are 15, 20, 40 and 80. All are left out.
IpwResult w_scaleToGray(IPWState* state, const PIXR* source, int32_t tenths, PIXR** slot);
IpwResult w_makeScaleToGrayTable(IPWState* state, int32_t tenths);

size_t i_getSizeOfArbScaleToGrayTab();
IpwResult i_fillArbScaleToGrayTab(Size output, Size source, int32_t depth, Size windowLimit,
                                  ArbScaleToGrayTab* table);
// The window before it is limited.
Size ip_arbScaleToGrayWindow(Size output, Size source);
// The weight that all pixels of a window share, and the step that stores it.
uint32_t ip_arbScaleToGrayBoxWeights(Size window);
void ip_fillArbScaleToGrayWeights(ArbScaleToGrayTab* table);

size_t i_getSizeOfArbScaleToGrayColTab(int32_t count);
IpwResult i_fillArbScaleToGrayColTab(const ArbScaleToGrayTab& table, int32_t first, int32_t count,
                                     int32_t outputWidth, int32_t sourceWidth,
                                     ArbScaleToGrayColTab* columns);

// Fills `destination`, whose row 0 is output row `firstRow`, in whole words that are zero beyond
// its width. Neither plane needs a frame. Tables that do not fit them answer kInvalidParameter.
IpwResult i_arbScaleToGray4bpp(const PlaneView& source, int32_t firstRow,
                               const ArbScaleToGrayTab& table, const ArbScaleToGrayColTab& columns,
                               const PlaneView& destination);
// One line of `width` pixels from `band`, the source rows that its windows meet.
void ip_arbScaleToGray4bppLine(const PlaneView& band, const ArbScaleToGrayTab& table,
                               const ArbScaleToGrayColTab& columns, uint32_t* line, int32_t width);

}  // namespace mrc
