// The INI syntax: "[section]" lines, "key = value" lines, and anything else ignored.
#include "platform/ini_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/scope_guard.h"

namespace mrc::platform {
namespace {

using std::string_view;

// The line break counts as a blank, because getline leaves it at the end of the line, after a
// carriage return if the file has those.
constexpr string_view kBlanks = " \t\r\n";
constexpr string_view kByteOrderMark = "\xEF\xBB\xBF";

string_view trimmed(string_view text) {
  // For text of blanks alone the search gives npos, which min turns into the size, so nothing is
  // left. The search from the end then gives npos as well, and adding 1 wraps it to 0.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

string_view unquoted(string_view text) {
  const bool quoted = text.size() >= 2 && text.front() == text.back() &&
                      (text.front() == '"' || text.front() == '\'');
  return quoted ? text.substr(1, text.size() - 2) : text;
}

// ASCII only, so that the host's locale has no say.
bool sameName(string_view a, string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// A comment's semicolon is part of its key, and so never matches.
std::optional<string_view> valueOf(string_view line, string_view key) {
  const size_t equals = line.find('=');
  if (equals == line.npos || !sameName(trimmed(line.substr(0, equals)), key)) return std::nullopt;
  return unquoted(trimmed(line.substr(equals + 1)));
}

void storeText(string_view text, std::span<char> to) {
  // Needs room for at least one character, since the limit of the copy is the size less one.
  to[text.copy(to.data(), to.size() - 1)] = '\0';
}

}  // namespace

void readIniValue(const char* path, string_view section, string_view key, string_view fallback,
                  std::span<char> value) {
  // Stored first, so that each return without a match leaves it in place.
  storeText(fallback, value);
  std::FILE* file = std::fopen(path, "re");
  if (!file) return;
  char* buffer = nullptr;
  size_t capacity = 0;
  const ScopeGuard close([&] {
    std::free(buffer);
    std::fclose(file);
  });

  bool inSection = false;
  while (getline(&buffer, &capacity, file) > 0) {
    string_view line = buffer;
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    line = trimmed(line);
    if (line.starts_with('[')) {
      // In "[ab]" the bracket is at 3, so 2 characters are taken. Without a bracket, npos less 1
      // still reaches past the end, and the rest of the line is the name.
      inSection = sameName(trimmed(line.substr(1, line.find(']') - 1)), section);
    } else if (const auto found = valueOf(line, key); found && inSection) {
      storeText(*found, value);
      return;
    }
  }
}

}  // namespace mrc::platform
