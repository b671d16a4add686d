// The outlines of the stroke font, and the pen that follows them.
#include "tests/support/stroke_font.h"

#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace mrc::test {
namespace {

// Draws text as strokes, by pressing a round pen at closely spaced points along each letter's
// outline. StrokeFont::draw looks up a letter's path, trace() walks through its commands, and
// press() blackens the pixels under the pen. Outlines are in font units with the baseline at y =
// 0, and only trace() turns them into pixels. Both drawing and measuring advance by whole pixels
// per letter, so widthOf() tells exactly how far draw() will move.
constexpr double kLetterGap = 3.4;
constexpr int kSpaceWidth = 2;

// M moves the pen, L draws a line and Q a parabola through a control point. y counts upwards.
struct Outline {
  // In units, without the gap that follows. It is 0 for a letter that is a single upright.
  int width;
  std::string path;
};

const std::map<char, Outline>& outlines() {
  // These shared pieces end in a space, so that further commands can be appended directly. An
  // appended piece may also continue from where the pen stopped, as G does from the end of kCurve.
  static const std::string kBowl = "M8 5 Q8 10 4 10 Q0 10 0 5 Q0 0 4 0 Q8 0 8 5 ";
  static const std::string kRing = "M13 7.5 Q13 15 6.5 15 Q0 15 0 7.5 Q0 0 6.5 0 Q13 0 13 7.5 ";
  static const std::string kArch = "M0 6 Q1 10 4 10 Q7 10 7 6 L7 0 ";
  static const std::string kLoop = "M0 0 L0 15 L5 15 Q9 15 9 11 Q9 7 5 7 L0 7 ";
  static const std::string kCurve = "M11 13 Q10 15 6.5 15 Q0 15 0 7.5 Q0 0 6.5 0 Q10 0 11 2 ";
  static const std::map<char, Outline> kOutlines = {
      {'a', {7, "M1 9 Q2 10 4 10 Q7 10 7 7 L7 0 M7 6 Q0 6 0 2.5 Q0 0 3 0 Q6 0 7 3"}},
      {'b', {8, kBowl + "M0 0 L0 15"}},
      {'c', {7, "M7 9 Q6 10 4 10 Q0 10 0 5 Q0 0 4 0 Q6 0 7 1"}},
      {'d', {8, kBowl + "M8 0 L8 15"}},
      {'e', {8, "M0 5.5 L8 5.5 Q8 10 4 10 Q0 10 0 5 Q0 0 4.5 0 Q6.5 0 7.5 1"}},
      {'f', {4, "M1.5 0 L1.5 12 Q1.5 15 5 15 M-0.5 10 L4.5 10"}},
      {'g', {8, kBowl + "M8 10 L8 -1 Q8 -5 4 -5 Q2 -5 1 -4"}},
      {'h', {7, kArch + "M0 0 L0 15"}},
      {'i', {0, "M0 0 L0 10 M0 14 L0 14.5"}},
      {'j', {1, "M1 10 L1 -2 Q1 -5 -1.5 -5 M1 14 L1 14.5"}},
      {'k', {6, "M0 0 L0 15 M6 10 L0 4 M2 6 L6.5 0"}},
      {'l', {0, "M0 0 L0 15"}},
      {'m',
       {12, "M0 0 L0 10 M0 6 Q1 10 3.5 10 Q6 10 6 6 L6 0 M6 6 Q7 10 9.5 10 Q12 10 12 6 L12 0"}},
      {'n', {7, kArch + "M0 0 L0 10"}},
      {'o', {8, kBowl}},
      {'p', {8, kBowl + "M0 -5 L0 10"}},
      {'q', {8, kBowl + "M8 -5 L8 10"}},
      {'r', {4, "M0 0 L0 10 M0 6 Q1 10 4.5 10"}},
      {'s', {6, "M6 9 Q5 10 3 10 Q0 10 0 7.5 Q0 6 3 5 Q6 4 6 2.5 Q6 0 3 0 Q1 0 0 1"}},
      {'t', {4, "M1 13 L1 2.5 Q1 0 4.5 0 M-0.5 10 L4.5 10"}},
      {'u', {7, "M0 10 L0 4 Q0 0 3 0 Q6 0 7 4 M7 0 L7 10"}},
      {'v', {7, "M0 10 L3.5 0 L7 10"}},
      {'w', {12, "M0 10 L3 0 L6 10 L9 0 L12 10"}},
      {'x', {7, "M0 0 L7 10 M0 10 L7 0"}},
      {'y', {7, "M0 10 L3.5 0 M7 10 L2.7 -2.5 Q2 -5 0 -5"}},
      {'z', {7, "M0 10 L7 10 L0 0 L7 0"}},
      {'A', {11, "M0 0 L5.5 15 L11 0 M2 5 L9 5"}},
      {'B', {9, "M0 0 L0 15 L4 15 Q8 15 8 11.5 Q8 8 4 8 L0 8 M4 8 Q9 8 9 4 Q9 0 4 0 L0 0"}},
      {'C', {11, kCurve}},
      {'D', {11, "M0 0 L0 15 L4 15 Q11 15 11 7.5 Q11 0 4 0 L0 0"}},
      {'E', {8, "M8 0 L0 0 L0 15 L8 15 M0 8 L7 8"}},
      {'F', {7, "M0 0 L0 15 L8 15 M0 8 L7 8"}},
      {'G', {11, kCurve + "L11 7 L7 7"}},
      {'H', {10, "M0 0 L0 15 M10 0 L10 15 M0 8 L10 8"}},
      {'I', {0, "M0 0 L0 15"}},
      {'J', {5, "M5 15 L5 4 Q5 0 2 0 L0 0"}},
      {'K', {9, "M0 0 L0 15 M9 15 L0 6 M3 9 L9 0"}},
      {'L', {7, "M0 15 L0 0 L8 0"}},
      {'M', {13, "M0 0 L0 15 L6.5 2 L13 15 L13 0"}},
      {'N', {10, "M0 0 L0 15 L10 0 L10 15"}},
      {'O', {13, kRing}},
      {'P', {8, kLoop}},
      {'Q', {13, kRing + "M8 3 L13 -2"}},
      {'R', {9, kLoop + "M5 7 L9 0"}},
      {'S', {9, "M8 14 Q7 15 4.5 15 Q0 15 0 11.5 Q0 9 4.5 8 Q9 7 9 4 Q9 0 4.5 0 Q1.5 0 0 1.5"}},
      {'T', {9, "M-0.5 15 L10.5 15 M5 15 L5 0"}},
      {'U', {10, "M0 15 L0 5 Q0 0 5 0 Q10 0 10 5 L10 15"}},
      {'V', {10, "M0 15 L5 0 L10 15"}},
      {'W', {16, "M0 15 L4 0 L8 15 L12 0 L16 15"}},
      {'X', {10, "M0 0 L10 15 M0 15 L10 0"}},
      {'Y', {10, "M0 15 L5 7 L10 15 M5 7 L5 0"}},
      {'Z', {10, "M0 15 L10 15 L0 0 L10 0"}},
      {'.', {0, "M0 0 L0 0.6"}},
      {',', {0, "M0.3 0.6 L-0.6 -2.5"}},
      {'-', {4, "M0 6 L4 6"}},
  };
  return kOutlines;
}

struct Position {
  double x = 0;
  double y = 0;
};

std::istream& operator>>(std::istream& in, Position& position) {
  return in >> position.x >> position.y;
}

// Pixel centres lie at whole coordinates. A radius of 1.7 around such a centre blackens 3 x 3
// pixels: a corner is at squared distance 2, within 2.89, but two pixels sideways make 4. Whatever
// falls off the picture is dropped.
void press(Picture& picture, Position at, double radius) {
  for (int y = static_cast<int>(at.y - radius); y <= at.y + radius; ++y) {
    for (int x = static_cast<int>(at.x - radius); x <= at.x + radius; ++x) {
      const double dx = x - at.x, dy = y - at.y;
      if (dx * dx + dy * dy <= radius * radius && picture.contains(x, y)) picture.at(x, y) = 1;
    }
  }
}

void trace(Picture& picture, Point origin, const std::string& path, const StrokeFont& font) {
  const int steps = static_cast<int>(32 * font.unit);  // Under a pixel each, on any stroke.
  std::istringstream commands(path);
  Position pen;
  for (char command; commands >> command;) {
    // Without a Q the control point stays at the start of the stroke, and the parabola below
    // becomes a straight line. Its points then lie closer together at the start than at the end.
    Position control = pen, end;
    if (command == 'Q') commands >> control;
    commands >> end;
    // An M presses nothing and only moves the pen. For the others both ends are included, so that
    // strokes joined end to end leave no gap.
    for (int step = 0; command != 'M' && step <= steps; ++step) {
      const double t = static_cast<double>(step) / steps, s = 1 - t;
      const double x = s * s * pen.x + 2 * s * t * control.x + t * t * end.x;
      const double y = s * s * pen.y + 2 * s * t * control.y + t * t * end.y;
      // Outlines count y upwards and picture rows count downwards, hence the minus.
      press(picture, {origin.x + x * font.unit, origin.y - y * font.unit}, font.penRadius);
    }
    pen = end;
  }
}

}  // namespace

int StrokeFont::widthOf(std::string_view text) const {
  int width = 0;
  for (const char letter : text) {
    const auto found = outlines().find(letter);
    const int units = found == outlines().end() ? kSpaceWidth : found->second.width;
    // Rounding each letter by itself makes widths add up. At unit 2 an 'a' takes (7 + 3.4) * 2 =
    // 20.8, so 21 pixels, an 'i' takes 7, and "ai" exactly 28. The gap after the last letter
    // counts too.
    width += static_cast<int>(std::lround((units + kLetterGap) * unit));
  }
  return width;
}

void StrokeFont::draw(Picture& bitonal, Point baseline, std::string_view text) const {
  for (const char& letter : text) {
    const auto found = outlines().find(letter);
    if (found != outlines().end()) trace(bitonal, baseline, found->second.path, *this);
    // A whole number of pixels, so each copy of a letter meets the pixel grid in the same way.
    // `baseline` is a copy, and the caller's point does not move.
    baseline.x += widthOf({&letter, 1});
  }
}

}  // namespace mrc::test
