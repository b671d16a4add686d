// A small sans-serif face drawn with a round pen, so that test pages can carry real text.
#pragma once

#include <string_view>

#include "base/geometry.h"
#include "tests/support/picture.h"

namespace mrc::test {

// Has the letters, the full stop, the comma and the hyphen; anything else is a space. A letter
// comes out the same wherever it stands, as it does once a scan's shapes have been matched.
struct StrokeFont {
  int widthOf(std::string_view text) const;
  void draw(Picture& bitonal, Point baseline, std::string_view text) const;

  double unit = 2;  // Pixels; small letters are 10 units high and capitals 15.
  double penRadius = 1.7;
};

}  // namespace mrc::test
