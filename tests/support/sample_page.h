// The sample: a Letter page of text under a landscape, as its three layers.
#pragma once

#include "tests/support/document.h"
#include "tests/support/picture.h"

namespace mrc::test {

struct SamplePage {
  static constexpr int kMaskDpi = 300;
  static constexpr int kColorDpi = 100;

  SamplePage();

  // TIFF-FX, with the mask as T.6 and the other two as JPEG.
  Document document() const;

  Picture mask;        // 2550 x 3300
  Picture background;  // 850 x 1100
  Picture foreground;  // 850 x 1100
};

}  // namespace mrc::test
