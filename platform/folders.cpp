// Finding the library's own folder, and joining paths.
#include "platform/folders.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace mrc::platform {
namespace {

constinit Path loadedFrom = {};

// Runs as the library is loaded: the name it was loaded by may be relative to a working directory
// that the host changes later.
[[gnu::constructor]] void DllMain() {
  Dl_info module;
  if (!dladdr(&loadedFrom, &module) || !module.dli_fname) return;
  const std::string_view file = module.dli_fname;
  const size_t slash = file.rfind('/');
  const Path folder = pathIn(slash == file.npos ? "." : std::string_view(file.data(), slash), ".");
  if (!realpath(folder.data(), loadedFrom.data())) loadedFrom = {};
}

}  // namespace

const char* moduleFolder() { return loadedFrom[0] ? loadedFrom.data() : nullptr; }

const char* systemFolder() { return MRC_SYSTEM_CONFIG_DIR; }

Path pathIn(std::string_view folder, std::string_view name) {
  Path path = {};
  if (folder.size() + 1 + name.size() >= path.size()) return path;
  char* end = path.data();
  if (name.find('/') == name.npos) {
    end = std::copy(folder.begin(), folder.end(), end);
    *end++ = '/';
  }
  std::copy(name.begin(), name.end(), end);
  return path;
}

}  // namespace mrc::platform
