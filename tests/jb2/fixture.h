// The fixture of the JBIG2 library's tests: a state that keeps account of memory and reports.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jb2/src/libimage/image.h"
#include "jb2/src/libjbig2/page_decoder.h"
#include "jb2/src/libjbig2/segment.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/jbig2_encoder.h"

namespace mrc {

inline void PrintTo(HbxResult result, std::ostream* out) { *out << static_cast<int>(result); }

}  // namespace mrc

namespace mrc::test {

using jbig2::combine;

// A bitonal picture from its rows, in which '#' is black.
inline Picture drawing(const std::vector<std::string>& rows) {
  return Picture::of(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 1, 1,
                     [&](int x, int y, int) { return rows[y][x] == '#'; });
}

inline ByteString bitsOf(std::string_view digits) {
  BitWriter out;
  out.put(digits);
  return out.bytes();
}

// Fails any test that leaves a block behind.
class Jb2Test : public ::testing::Test {
 protected:
  Jb2Test() {
    EXPECT_EQ(HbxState_create({.memory = &memory.allocator(), .handler = handler()}, &state),
              HbxResult::kOk);
    file.state = state;
  }

  ~Jb2Test() override {
    EXPECT_EQ(HbxState_destroy(&state), HbxResult::kOk);
    EXPECT_EQ(memory.liveBlocks(), 0u) << "blocks leaked";
  }

  HbxErrHandler handler() {
    return {this, [](void* user, int32_t code, const char* text, int32_t value) {
              auto& self = *static_cast<Jb2Test*>(user);
              if (code == kHbxTraceItem) {
                self.trace.emplace_back(text, value);
              } else {
                self.reports.push_back(std::to_string(code) + " " + text);
              }
            }};
  }

  OwnedImage imageOf(const Picture& picture) {
    OwnedImage image;
    EXPECT_EQ(imCreate(*state, HbxImageType::kPacked, {picture.width, picture.height}, image),
              HbxResult::kOk);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) image->packedView().setPixel(x, y, picture.at(x, y));
    }
    return image;
  }

  // Decodes a stream into `page`. Gives nothing on success, and else the code with the one message
  // that came with it, if any.
  std::string decode(const ByteString& stream, Size size = {64, 48}) {
    std::vector<uint32_t> words(wordsFor(size.width, 1) * size.height);
    const PlaneView target = {reinterpret_cast<uint8_t*>(words.data()),
                              wordsFor(size.width, 1) * kWordBytes, size.width, size.height, 1};
    reports.clear();
    const HbxResult result = jb2DecodePage(*state, stream, target);
    page = pictureOf(target);
    if (result == HbxResult::kOk) return "";
    EXPECT_LE(reports.size(), 1u);
    const std::string code = std::to_string(static_cast<int>(result));
    if (reports.empty()) return code;
    EXPECT_TRUE(reports[0].starts_with(code + " ")) << reports[0];
    return reports[0];
  }

  // Reads one segment that refers to no other.
  HbxResult readSegment(const ByteString& bytes, Jb2Segment& segment) {
    Jb2Source source = {*state, bytes};
    MRC_TRY(jb2ReadSegmentHeader(source, segment));
    return jb2DecodeSegment(file, source, segment, {});
  }

  CountingAllocator memory;
  HbxState* state = nullptr;
  Jb2File file;
  std::vector<std::string> reports;
  std::vector<std::pair<std::string, int32_t>> trace;
  Picture page;
};

inline const std::string kNoMemory = "1 Unable to allocate memory";
inline const std::string kBadParameter = "2 Invalid parameter";
inline const std::string kBadStream = "107 Error during de/compression";
inline const std::string kEndOfData = "118 Unexpected NULL pointer";

}  // namespace mrc::test
