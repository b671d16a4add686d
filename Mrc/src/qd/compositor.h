// LayerCompositor, the task that renders a page from its images.
#pragma once

#include <cstdint>

#include "Mrc/src/qd/band_reader.h"
#include "Mrc/src/qd/layer_painter.h"

namespace mrc {

// Each band is a strip of the page. Its images are painted over white, in the least pixel type that
// shows them all, and the result is converted to the type that was asked for. Scaling and dither
// start afresh at the corner of every band.
class LayerCompositor final : public BandReader {
 public:
  explicit LayerCompositor(ApiContext& owner) : BandReader(owner), painters_(allocator()) {}

  // The images, with their children, must stay as they are while the task lives; the list need not.
  // Positions are at the highest resolution among them. A band has about `bandRows` output rows.
  // What the settings leave 0 is taken from the page: its type, its extent, all of it.
  QK_RESULT Init(const LayerList& list, RowLayout layout, int32_t bandRows,
                 const RenderSettings& settings = {});

 private:
  struct Survey;

  QK_RESULT findImages(const LayerList& list, uint32_t flags, Survey* found);
  QK_RESULT placeImages(Survey* found);
  QK_RESULT configureFor(PixelType pageType, RenderSettings settings, RowLayout layout);
  Size SetupChildGrid(const Image* maskImage) const;
  void planBands(Size grid, int32_t bandRows);
  QK_RESULT makePainters(const Survey& found, bool reduces);
  QK_RESULT makeBandImage(PixelType type, OwnedImage* image) const;
  QK_RESULT makeBandImages(PixelType pageType);

  Box bandAt(int32_t outputRow) const;
  QK_RESULT RenderBand() override;

  PageGeometry page_;
  Box alignedRegion_;  // On the page's grid, as is the band height.
  int32_t bandHeight_ = 0;
  Vector<LayerPainter> painters_;

  // The stages of a band. The last two exist only where they are needed.
  OwnedImage composed_;
  Owned<PaletteMatcher> matcher_;
  OwnedImage matched_;
  OwnedImage converted_;
};

}  // namespace mrc
