// The refinement passes over one component of a band.
#include "imagelib/codecs/wavelet/refinement.h"

#include <algorithm>
#include <array>
#include <bit>

#include "imagelib/core/step.h"

namespace mrc::wavelet {
namespace {

using enum IpwResult;

constexpr int32_t kSmallestStep = 3;

// What one half of a symbol says about a coefficient.
enum class Code : uint32_t {
  kKeep = 0,
  kGrow = 1,  // In a tree a step away from zero, in a region a step up.
  kCut = 2,   // Keep it, and leave its descendants out of this pass.
  kLower = 3,
};

// Hands out the codes of successive symbols. Each walk, region and row of roots has its own, so a
// last odd code goes unused.
class CodeReader {
 public:
  CodeReader(IPWState& state, SymbolReader& symbols) : state_(state), symbols_(symbols) {}

  IpwResult read(Code* code) {
    if (pending_ == kEmpty) {
      MRC_TRY(yieldStep(state_));
      pending_ = kEmpty << 4 | iw_waveRead4Bits(symbols_);
    }
    *code = Code{pending_ & 3};
    pending_ >>= 2;
    return kOk;
  }

 private:
  static constexpr uint32_t kEmpty = 1;  // This bit stands above the codes still to come.

  IPWState& state_;
  SymbolReader& symbols_;
  uint32_t pending_ = kEmpty;
};

// Without branches, since the codes cannot be predicted.
void apply(Code code, int32_t step, bool growsDown, int16_t& coefficient) {
  static constexpr int8_t kDirections[2][4] = {{0, 1, 0, -1}, {0, -1, 0, -1}};
  const int32_t change = kDirections[growsDown][static_cast<uint32_t>(code)] * step;
  coefficient = static_cast<int16_t>(coefficient + change);
}

// The detail subbands in the order of a pass, named for where they lie.
enum Subband { kTopRight, kBottomLeft, kBottomRight, kSubbandCount };

Box boxOf(Subband subband, Size level) {
  const Size low = lowHalf(level);
  const bool right = subband != kBottomLeft;
  const bool bottom = subband != kTopRight;
  return {right ? low.width : 0, bottom ? low.height : 0,
          right ? level.width - low.width : low.width,
          bottom ? level.height - low.height : low.height};
}

// Generation g of a tree is a square block with a side of 2^g, visited in an order that depends on
// the subband. A node is one place in that order.
constexpr int kLargestSide = 1 << (kMaxLevels - 1);
constexpr int kLargestBlock = kLargestSide * kLargestSide;

struct Node {
  uint8_t x = 0;
  uint8_t y = 0;
};

using Generation = std::array<Node, kLargestBlock>;

// The places of a generation that no ancestor has cut out, one bit each. Trees do not overlap, so
// this is all the mask that a pass needs, and a walk costs only as much as the codes it reads.
using Places = std::array<uint64_t, kLargestBlock / 64>;

struct Tree {
  std::array<Generation, kMaxLevels> nodes;
  // By generation and place, for all generations but the last.
  std::array<std::array<Places, kLargestBlock / 4>, kMaxLevels - 1> children = {};
};

// By columns, by rows, or in the zigzag of T.81 Figure 5.
constexpr Generation visitingOrder(Subband subband, int side) {
  Generation nodes;
  size_t place = 0;
  for (int line = 0; line < 2 * side - 1; ++line) {
    for (int along = 0; along < side; ++along) {
      const int across = subband == kBottomRight ? line - along : line;
      if (across < 0 || across >= side) continue;
      const bool downwards = subband == kBottomRight ? line % 2 == 1 : subband == kTopRight;
      nodes[place++] = {static_cast<uint8_t>(downwards ? across : along),
                        static_cast<uint8_t>(downwards ? along : across)};
    }
  }
  return nodes;
}

constexpr Tree makeTree(Subband subband) {
  Tree tree;
  std::array<std::array<int, kLargestSide>, kLargestSide> placeAt = {};
  for (int generation = 1; generation < kMaxLevels; ++generation) {
    const auto parentAt = placeAt;
    tree.nodes[generation] = visitingOrder(subband, 1 << generation);
    for (int place = 0; place < 1 << 2 * generation; ++place) {
      const Node node = tree.nodes[generation][place];
      placeAt[node.y][node.x] = place;
      Places& siblings = tree.children[generation - 1][parentAt[node.y / 2][node.x / 2]];
      siblings[place / 64] |= uint64_t{1} << place % 64;
    }
  }
  return tree;
}

constexpr std::array kTrees = {makeTree(kTopRight), makeTree(kBottomLeft), makeTree(kBottomRight)};

void iw_waveMarkDescendants(const Places& children, Code parent, Places& stillIn) {
  const uint64_t kept = -static_cast<uint64_t>(parent != Code::kCut);
  for (size_t word = 0; word < stillIn.size(); ++word) stillIn[word] |= children[word] & kept;
}

class Pass {
 public:
  Pass(IPWState& state, SymbolReader& reader, const Component& component,
       const CoefficientPlane& plane, int32_t step)
      : state_(state),
        reader_(reader),
        component_(component),
        plane_(plane),
        step_(step),
        generations_(std::max(component.levels - component.finestLevel, 1)) {}

  IpwResult run() {
    for (const Subband subband : {kTopRight, kBottomLeft, kBottomRight}) {
      MRC_TRY(refineTrees(subband));
    }
    for (int32_t generation = 1; generation < generations_; ++generation) {
      MRC_TRY(refineBeyondTrees(generation));
    }
    return kOk;
  }

 private:
  Size levelOf(int32_t generation) const {
    return component_.sizeAt(component_.levels - 1 - generation);
  }

  IpwResult refineTrees(Subband subband) {
    tree_ = &kTrees[subband];
    for (int32_t generation = 0; generation < generations_; ++generation) {
      subbands_[generation] = plane_.part(boxOf(subband, levelOf(generation)));
    }
    const CoefficientPlane& roots = subbands_[0];
    for (int32_t y = 0; y < roots.size.height; ++y) {
      CodeReader codes(state_, reader_);
      for (int32_t x = 0; x < roots.size.width; ++x) {
        Code code = {};
        MRC_TRY(codes.read(&code));
        if (code == Code::kCut) continue;
        int16_t& root = roots.row(y)[x];
        apply(code, step_, root < 0, root);
        MRC_TRY(iw_waveRefineDescendants({x, y}));
      }
    }
    return kOk;
  }

  IpwResult iw_waveRefineDescendants(Point root) {
    MRC_TRY(yieldStep(state_));
    CodeReader codes(state_, reader_);
    Places places = tree_->children[0][0];
    bool goesOn = true;
    for (int32_t generation = 1; generation < generations_ && goesOn; ++generation) {
      MRC_TRY(refineBlock(codes, root, generation, places, &goesOn));
    }
    return kOk;
  }

  // Replaces `places` by those of the next generation. A place beyond the subband's edge has no
  // code, so nothing cuts its children, which can lie inside their own subband again.
  IpwResult refineBlock(CodeReader& codes, Point root, int32_t generation, Places& places,
                        bool* anyRefined) {
    const CoefficientPlane& subband = subbands_[generation];
    const bool hasChildren = generation + 1 < generations_;
    Places next = {};
    *anyRefined = false;
    for (size_t word = 0; word < places.size(); ++word) {
      for (uint64_t left = places[word]; left != 0; left &= left - 1) {
        const size_t place = word * 64 + std::countr_zero(left);
        const Node node = tree_->nodes[generation][place];
        const Point at = {(root.x << generation) + node.x, (root.y << generation) + node.y};
        Code code = Code::kKeep;
        if (at.x < subband.size.width && at.y < subband.size.height) {
          MRC_TRY(codes.read(&code));
          int16_t& coefficient = subband.row(at.y)[at.x];
          apply(code, step_, coefficient < 0, coefficient);
          *anyRefined = true;
        }
        if (hasChildren) iw_waveMarkDescendants(tree_->children[generation][place], code, next);
      }
    }
    places = next;
    return kOk;
  }

  // A level of odd size has a narrower high-pass half, so its trees can fall short of the right or
  // bottom edge of a finer level. Both margins span the whole level and share their corner.
  IpwResult refineBeyondTrees(int32_t generation) {
    const Size level = levelOf(generation);
    const Box roots = boxOf(kBottomRight, levelOf(0));
    const int32_t right = lowHalf(level.width) + (roots.width << generation);
    const int32_t bottom = lowHalf(level.height) + (roots.height << generation);
    for (const Box& margin : {Box{right, 0, level.width - right, level.height},
                              Box{0, bottom, level.width, level.height - bottom}}) {
      if (!margin.empty())
        MRC_TRY(iw_waveRefineRegion(state_, reader_, plane_.part(margin), step_));
    }
    return kOk;
  }

  IPWState& state_;
  SymbolReader& reader_;
  const Component& component_;
  CoefficientPlane plane_;
  int32_t step_;
  int32_t generations_;  // The coarsest level is generation 0.

  // For the subband in progress.
  const Tree* tree_ = nullptr;
  std::array<CoefficientPlane, kMaxLevels> subbands_;
};

}  // namespace

IpwResult iw_waveRefineRegion(IPWState& state, SymbolReader& reader, const CoefficientPlane& region,
                              int32_t step) {
  MRC_TRY(yieldStep(state));
  CodeReader codes(state, reader);
  for (int32_t y = 0; y < region.size.height; ++y) {
    for (int32_t x = 0; x < region.size.width; ++x) {
      Code code = {};
      MRC_TRY(codes.read(&code));
      apply(code, step, false, region.row(y)[x]);
    }
  }
  return kOk;
}

IpwResult refineComponent(IPWState& state, SymbolReader& reader, const Component& component,
                          const CoefficientPlane& plane) {
  for (int32_t step = component.firstStep; step >= kSmallestStep; step /= 2) {
    MRC_TRY(Pass(state, reader, component, plane, step).run());
    MRC_TRY(yieldStep(state));
    if (iw_waveRead4Bits(reader) == 0) break;
  }
  return kOk;
}

}  // namespace mrc::wavelet
