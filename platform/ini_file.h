// Reading single values from an INI file.
#pragma once

#include <span>
#include <string_view>

namespace mrc::platform {

// Stores the key's value in `value`, zero-terminated and cut to fit, without the blanks or the
// pair of quotes around it. Sections and keys match without regard to case, and the first match
// counts. When the file, the section or the key is missing, `fallback` is stored.
void readIniValue(const char* path, std::string_view section, std::string_view key,
                  std::string_view fallback, std::span<char> value);

}  // namespace mrc::platform
