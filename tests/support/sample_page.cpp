// Typesets and paints the sample page.
#include "tests/support/sample_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/stroke_font.h"

namespace mrc::test {
namespace {

// The layout, in pixels of the mask.
constexpr Size kPage = {2550, 3300};
// Title and subtitle both stand inside it. Its height is a multiple of kReduction, so its lower
// edge falls between two colour pixels, at row 350 of the colour layers.
constexpr Box kPhotograph = {0, 0, kPage.width, 1050};
constexpr Point kTitle = {190, 800};
constexpr Point kSubtitle = {195, 920};
// The x of the two must differ, since Typesetter::set knows a new column by it.
constexpr Box kColumns[] = {{190, 1170, 1040, 2000}, {1320, 1170, 1040, 2000}};
constexpr int kLineHeight = 50;
// 300 / 100 = 3, so a colour pixel covers 3 x 3 mask pixels.
constexpr int kReduction = SamplePage::kMaskDpi / SamplePage::kColorDpi;

constexpr StrokeFont kTitleFont = {9, 9};
constexpr StrokeFont kHeadingFont = {3.2, 3.4};
constexpr StrokeFont kBodyFont = {2, 1.7};

struct Section {
  const char* heading;
  const char* body;
};

constexpr Section kSections[] = {
    {"Why three layers",
     "A scanned page asks two things of a coder, and they pull in opposite directions. Letters "
     "need sharp edges but hardly any colour. Photographs need millions of colours but forgive a "
     "soft edge. A method that suits one of them wastes bytes on the other, or spoils it. Mixed "
     "Raster Content ends the quarrel by taking the page apart, so that each piece can go to the "
     "coder that was made for it. The page in front of you is stored in just that way."},
    {"The mask",
     "Every stroke of this text lies in the mask, a picture with one bit for each pixel and three "
     "hundred pixels to the inch. The mask knows nothing of colour. It only says, for each point "
     "of the page, which of the other two layers is to be seen there. Each row looks much like "
     "the row above it, so the code that fax machines use shrinks it to a small fraction of its "
     "size, and gives back every pixel exactly as it was."},
    {"The background",
     "The paper and the landscape at the top make up the background. With the lettering lifted "
     "off, nothing is left in it that needs a crisp outline, so a third of the resolution is "
     "enough in each direction. That leaves one pixel in nine before compression has even begun. "
     "What remains is smooth, and smooth pictures are what JPEG does best. Look closely at the "
     "ridges and you may find the larger pixels. Look at the title and you will not."},
    {"The foreground",
     "Seen alone, the foreground is the strangest of the three. It holds the colour of the ink, "
     "spread in broad patches wherever there is writing. White lies behind the title, a deep red "
     "behind each heading, and a blue that is nearly black everywhere else. The patches may be as "
     "rough as they like, since the mask cuts the letters out of them like a stencil. Plain areas "
     "cost almost nothing to store."},
    {"Shapes that repeat",
     "A page of print uses the same few dozen shapes thousands of times. Some coders keep each "
     "shape once, in a dictionary, and then only list the places where it stands. The pages of a "
     "book can even share one dictionary, so that the second page costs far less than the first. "
     "The mask that comes out is a picture like any other, and the layers above and below it "
     "never learn how it was kept."},
    {"Putting them together",
     "To show the page, a reader decodes the three pictures and brings them to a common size. "
     "Then it walks along the mask. Where a bit is set it takes the foreground, and where a bit "
     "is clear it takes the background. That is the whole rule. Working in bands of a few dozen "
     "rows keeps the memory small, and lets a viewer paint the top of the page while the bottom "
     "is still on its way."},
    {"At other sizes",
     "On a screen the page is usually smaller than its mask, and several bits fall on one pixel. "
     "Picking one of them would make thin strokes flicker and vanish. So the reader counts them "
     "instead, and mixes the two colours in that proportion. Edges turn soft, small print stays "
     "legible, and a quick brown fox may jump over the lazy dog at any zoom you care to choose."},
    {"In the file",
     "Each layer is an ordinary image with a directory of its own, which gives its size, its "
     "resolution and its coding. One further entry says which layer it is, and another where on "
     "the page it belongs. A layer need not cover the whole sheet, so a letter with one small "
     "photograph pays for that photograph alone. A program that has never heard of layers finds "
     "the mask first, and can still show the words in black and white."},
};

using Color = std::array<double, 3>;

constexpr Color kPaper = {250, 247, 238};
constexpr Color kBodyInk = {24, 28, 48};
constexpr Color kHeadingInk = {168, 44, 32};
constexpr Color kTitleInk = {255, 255, 255};

// Flows text down the columns, and remembers where the headings fell.
class Typesetter {
 public:
  explicit Typesetter(Picture& mask) : mask_(mask) {}

  // Sections of one column have to come in sequence, because the pen just carries on below the
  // last one.
  void set(const Section& section, const Box& column) {
    // A change of x means a new column, which starts again at the top.
    if (pen_.x != column.x) pen_ = column.corner();
    pen_.y += kLineHeight / 2;
    kHeadingFont.draw(mask_, pen_, section.heading);
    headings.push_back({pen_.x - 20, pen_.y - 70, kHeadingFont.widthOf(section.heading) + 40, 100});
    pen_.y += kLineHeight / 2;

    std::istringstream words(section.body);
    std::string line;
    // The word joins the line in the loop's last clause, after any full line has been set, so it
    // then opens the next one.
    for (std::string word; words >> word; line += word + ' ') {
      // `line` ends in a space already, so this measures the text just as it would be drawn.
      if (kBodyFont.widthOf(line + word) > column.width) setLine(std::exchange(line, ""));
    }
    // The loop sets a line only when a further word does not fit, so the last line is still
    // waiting here.
    setLine(line);
    pen_.y += 3 * kLineHeight / 2;
  }

  // Complete only after the last call of set(); the foreground is painted from it.
  std::vector<Box> headings;

 private:
  void setLine(const std::string& line) {
    // Advances before drawing, so that pen_ stays on the baseline of the last text drawn.
    pen_.y += kLineHeight;
    kBodyFont.draw(mask_, pen_, line);
  }

  Picture& mask_;
  Point pen_;
};

Color mix(const Color& a, const Color& b, double share) {
  // Callers pass shares beyond both ends and rely on this. It also keeps each result between the
  // two colours, and so within a byte.
  share = std::clamp(share, 0.0, 1.0);
  return {std::lerp(a[0], b[0], share), std::lerp(a[1], b[1], share), std::lerp(a[2], b[2], share)};
}

// A fixed random number from 0 to 1 for each point of the integer grid.
double lattice(int x, int y) {
  // Unsigned arithmetic, so the products wrap around in a defined way and the sample is the same
  // on each run.
  uint32_t hash = static_cast<uint32_t>(x) * 0x9E3779B1 ^ static_cast<uint32_t>(y) * 0x85EBCA77;
  hash = (hash ^ hash >> 15) * 0x2C1B3C6D;
  // The remainder runs from 0 to 4095, so both 0 and 1 can occur.
  return (hash ^ hash >> 13) % 4096 / 4095.0;
}

// Noise from 0 to 1 with detail at every scale, as in clouds and skylines.
double fractal(double x, double y) {
  double sum = 0;
  // Six rounds, with weights from 1/2 down to 1/64. They add up to 63/64, so the sum stays just
  // below 1.
  for (double weight = 0.5; weight > 0.01; weight /= 2, x *= 2.1, y *= 2.1) {
    // The conversion rounds towards zero, which finds the left and upper grid point only for
    // coordinates that are not negative.
    const int column = static_cast<int>(x), row = static_cast<int>(y);
    const auto along = [&](int r) {
      return std::lerp(lattice(column, r), lattice(column + 1, r), x - column);
    };
    // Blends along x on the two nearest rows, then between those rows, so the noise has no jumps
    // at grid lines.
    sum += weight * std::lerp(along(row), along(row + 1), y - row);
  }
  return sum;
}

// Ridges fading into the haze of an evening sky. Both coordinates count in picture heights.
Color landscape(double x, double y) {
  constexpr Color kZenith = {52, 96, 168}, kHorizon = {255, 196, 128}, kCloud = {255, 236, 224};
  constexpr Color kHaze = {160, 140, 170}, kForest = {14, 44, 46};
  constexpr int kRidges = 4;
  // The nearest ridge has the highest number and the lowest crest on average. It is tried first,
  // so it hides whatever lies behind it.
  for (int ridge = kRidges; ridge >= 1; --ridge) {
    // Depends on x alone. The ridge number shifts the noise, which gives each ridge an outline of
    // its own. Crests of ridge 1 begin at 0.24 and those of ridge 4 at 0.60, counted from the top.
    const double crest = 0.12 + 0.12 * ridge + 0.3 * fractal(x * 2.2 + 7 * ridge, ridge);
    if (y < crest) continue;
    const double texture = fractal(x * 30, y * 30) - 0.5;
    // Nearer ridges are darker: the share of forest starts at 0.96 for ridge 4 and at 0.24 for
    // ridge 1. It falls again below the crest, as if mist lay in the valleys.
    return mix(kHaze, kForest, 0.24 * ridge + 0.35 * texture - 0.5 * (y - crest));
  }
  // The sky reaches the horizon colour at y = 0.5. Clouds show only where the noise exceeds 0.52,
  // and they are stretched sideways because y runs faster than x.
  return mix(mix(kZenith, kHorizon, y * 2), kCloud, 3 * (fractal(x * 2.5, y * 9) - 0.52));
}

// A colour layer whose pixels are paint(their place on the mask).
template <typename Paint>
Picture colorLayer(Paint paint) {
  Color color = {};
  return Picture::of(kPage.width / kReduction, kPage.height / kReduction, 8, 3,
                     [&](int x, int y, int channel) {
                       // Picture::of asks for the channels of a pixel one after another, from 0
                       // on. The colour is therefore worked out once and kept for channels 1 and
                       // 2.
                       if (channel == 0) color = paint(Box{x * kReduction, y * kReduction, 1, 1});
                       return color[channel];
                     });
}

}  // namespace

SamplePage::SamplePage() : mask(kPage.width, kPage.height, 1) {
  kTitleFont.draw(mask, kTitle, "Mixed Raster Content");
  kHeadingFont.draw(mask, kSubtitle, "How one page comes to be stored as three pictures");
  // Has to finish before the foreground is painted, which needs its headings.
  Typesetter typesetter(mask);
  for (size_t i = 0; i < std::size(kSections); ++i) {
    // With 8 sections and 2 columns, sections 0 to 3 go left and 4 to 7 go right.
    typesetter.set(kSections[i], kColumns[i * std::size(kColumns) / std::size(kSections)]);
  }

  background = colorLayer([](const Box& at) {
    // Dividing x by the height as well keeps the scenery undistorted; x then runs to about 2.43.
    const double scale = kPhotograph.height;
    if (kPhotograph.contains(at)) return landscape(at.x / scale, at.y / scale);
    return mix(kPaper, kBodyInk, 0.03 * fractal(at.x / 12.0, at.y / 12.0));  // Its grain.
  });
  foreground = colorLayer([&](const Box& at) {
    const auto covers = [&](const Box& heading) { return heading.contains(at); };
    // White for the lettering over the landscape.
    if (kPhotograph.contains(at)) return kTitleInk;
    // Each place gets an ink, whether or not a letter is there, since the mask does the cutting
    // out.
    return std::ranges::any_of(typesetter.headings, covers) ? kHeadingInk : kBodyInk;
  });
}

Document SamplePage::document() const {
  return documentOf({imageOf(mask, Coding::kT6),
                     imageOf(background, Coding::kJpeg).inLayer(kBackground, kColorDpi),
                     imageOf(foreground, Coding::kJpeg).inLayer(kForeground, kColorDpi)});
}

}  // namespace mrc::test
