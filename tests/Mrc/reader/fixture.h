// What the tests of the public interface share: a reader, and a small page with three layers.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/document.h"
#include "tests/support/host.h"

namespace mrc::test {

// A page of QDCF version 2 has only its base image and further items.
inline constexpr Container kLayeredContainers[] = {Container::kTiffFx, Container::kQdcf3};

// Taller than one band.
struct LayeredPage {
  static constexpr int kWidth = 45;
  static constexpr int kHeight = 90;

  Document document() const {
    return documentOf({imageOf(mask), imageOf(background).inLayer(kBackground),
                       imageOf(foreground).inLayer(kForeground)});
  }

  Picture composed() const {
    return Picture::of(kWidth, kHeight, 8, 3, [&](int x, int y, int c) {
      return (mask.at(x, y) ? foreground : background).at(x, y, c);
    });
  }

  Picture mask = noise(kWidth, kHeight, 1);
  Picture background = noise(kWidth, kHeight, 8, 3, 2);
  Picture foreground = noise(kWidth, kHeight, 8, 3, 3);
};

inline ByteString fileOf(std::vector<Image> images, Container container = Container::kTiffFx) {
  Document document = documentOf(std::move(images));
  document.container = container;
  return document.write();
}

// Open on a stream of `file` whose call after `successes` others fails, once, and again after
// `againAfter` more where that is given.
struct FailingOpen {
  FailingOpen(IMrcReader& reader, ByteString file, int successes, int againAfter = -1)
      : stream(std::move(file)) {
    stream.failAfter(successes, againAfter);
    result = reader.Open(&stream, &pages, 0);
    failed = !stream.cancelFailure();
  }
  FailingOpen(const FailingOpen&) = delete;
  FailingOpen& operator=(const FailingOpen&) = delete;

  MemoryStream stream;  // The document's until it is closed.
  uint16_t pages = 0;
  QK_RESULT result = QK_RESULT::kOk;
  bool failed = false;  // Whether the failures came, during Open.
};

class ReaderTest : public ::testing::Test {
 protected:
  using enum QK_RESULT;

  // Selects the first page, and decodes nothing.
  void select(ByteString file) {
    ASSERT_EQ(reader.open(std::move(file)), kOk);
    ASSERT_EQ(reader->SelectPage(0), kOk);
  }

  void expectStillUsable() {
    ASSERT_EQ(reader.load(page.document().write()), kOk);
    EXPECT_EQ(reader.render().picture, page.composed());
  }

  const LayeredPage page{};
  Reader reader;
};

}  // namespace mrc::test
