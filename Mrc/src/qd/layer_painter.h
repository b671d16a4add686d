// LayerPainter, which paints one image of a page into band after band.
#pragma once

#include <cstdint>
#include <optional>

#include "Mrc/src/qd/image.h"
#include "Mrc/src/qd/layer_rows.h"
#include "imagelib/ops/column_map.h"

namespace mrc {

// A page is composed on the grid of its highest resolutions, and then scaled to the output.
struct PageGeometry {
  Resolution resolution;
  Size extent;
  Size output;

  Box toOutput(const Box& rect) const { return MapRect(rect, output, extent); }
  bool shrinks() const { return output.width < extent.width || output.height < extent.height; }
};

// How a bitonal image is scaled down.
enum class Reduction {
  kReplicate,
  kEachPiece,  // To gray, from the rows that a band cuts out.
  kWhole,      // To gray, from the whole image, so that bands join without a seam.
};

class LayerPainter {
 public:
  // The image and the geometry must outlive the painter. `bounds` is on the page's grid.
  LayerPainter(Image& image, const Box& bounds, const PageGeometry& page, uint32_t flags,
               Reduction reduction)
      : image_(image), bounds_(bounds), page_(page), flags_(flags), reduction_(reduction) {}

  // For bands that span the columns of `region`.
  QK_RESULT prepare(const Box& region);
  // Whether painting that band of the page leaves none of its pixels as they were.
  bool hides(const Box& band) const;
  // `target` is as wide as the band's part of the output, and at least as high.
  QK_RESULT paint(const Box& band, Image& target);

 private:
  // Where the image meets a band.
  struct Part {
    Box source;  // In the image's pixels.
    Box output;
  };

  bool masked() const;
  std::optional<Part> partIn(const Box& band) const;
  Point offsetOf(const Part& part) const;
  QK_RESULT prepareReduction(const Part& part);

  PixelType scaledType() const;
  bool readsInPlace(const Part& part) const;
  QK_RESULT scaleInto(const Part& part, Image& target);
  QK_RESULT scaleCopy(const Part& part, OwnedImage* piece);
  QK_RESULT scale(const Part& part, OwnedImage* piece);

  QK_RESULT checkLayerTypes(PixelType band) const;
  QK_RESULT startLayer(ChildRole role, const Part& part, Owned<LayerRows>& rows);
  QK_RESULT flattenInto(const Part& part, Image& target);

  Image& image_;
  Box bounds_;
  const PageGeometry& page_;
  uint32_t flags_;
  Reduction reduction_;

  // All bands have the same columns, so these are made for the first and serve the rest.
  ColumnMap columns_;
  bool mapsColumns_ = false;
  OwnedImage selector_;
  Owned<LayerRows> foreground_;
  Owned<LayerRows> background_;
};

}  // namespace mrc
