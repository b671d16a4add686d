// Writes the sample document to standard output. `make sample` runs it.
#include <cstdio>

#include "tests/support/sample_page.h"

int main() {
  const mrc::test::ByteString file = mrc::test::SamplePage().document().write();
  return std::fwrite(file.data(), 1, file.size(), stdout) == file.size() ? 0 : 1;
}
