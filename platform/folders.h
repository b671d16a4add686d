// File paths, and the folders in which the library looks for its configuration.
#pragma once

#include <array>
#include <climits>
#include <string_view>

namespace mrc::platform {

// Zero-terminated.
using Path = std::array<char, PATH_MAX>;

// Where the library's own file is. Null when that could not be found out.
const char* moduleFolder();
const char* systemFolder();

// A name that has a folder of its own keeps it. Empty when the result is too long.
Path pathIn(std::string_view folder, std::string_view name);

}  // namespace mrc::platform
