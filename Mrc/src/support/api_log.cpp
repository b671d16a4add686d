// Reading the log's settings and appending to its file.
#include "Mrc/src/support/api_log.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/checked.h"
#include "platform/debugger.h"
#include "platform/ini_file.h"

namespace mrc {
namespace {

constexpr char kIniName[] = "VOZUZARI.INI";
constexpr char kDefaultLogName[] = "ZeVir.log";
// Lengths without the terminating zero, for which text() adds a byte.
constexpr size_t kMaxLevelLength = 19;
constexpr size_t kMaxValueLength = 519;

// Until ApiLog_Init runs, the level is 0 and the path empty, so nothing is written.
constinit LogSettings settings;

struct IniSection {
  platform::Path file;
  const char* name;

  template <size_t kMaxLength = kMaxValueLength>
  std::array<char, kMaxLength + 1> text(const char* key, const char* fallback = "") const {
    std::array<char, kMaxLength + 1> value;
    platform::readIniValue(file.data(), name, key, fallback, value);
    return value;
  }

  uint32_t flags(const char* key) const {
    // Base 0 takes the radix from the prefix: 0x10 is 16 and 010 is 8. A missing key gives 0.
    return saturate<uint32_t>(std::strtoul(text(key).data(), nullptr, 0));
  }
};

void emit(const char* text, bool append) {
  if (!settings.file[0]) return;
  // Binary mode keeps line ends as they are given. Closing the file after each text hands it to
  // the system at once, so a later crash does not lose it.
  std::FILE* file = std::fopen(settings.file.data(), append ? "abe" : "wbe");
  if (!file) return;
  std::fputs(text, file);
  std::fclose(file);
  // Reached only if the file could be opened, so the debugger sees no text without a log.
  platform::writeToDebugger(text);
}

}  // namespace

LogSettings readLogSettings(const char* section, std::initializer_list<const char*> folders) {
  for (const char* folder : folders) {
    if (!folder) continue;
    const IniSection ini = {platform::pathIn(folder, kIniName), section};
    const auto levelText = ini.text<kMaxLevelLength>("LOG");
    // No value passes the search on to the next folder.
    if (!levelText[0]) continue;
    const auto level = saturate<int32_t>(std::strtol(levelText.data(), nullptr, 10));
    // A value of 0, or one that is not a number, ends the search: LOG=0 in the first folder keeps
    // the log off even if the next has LOG=3.
    if (level == 0) break;
    // For APPEND, any text counts as yes, even 0.
    return {.level = level,
            .flags1 = ini.flags("FLAGS1"),
            .flags2 = ini.flags("FLAGS2"),
            .append = ini.text("APPEND")[0] != '\0',
            .file = platform::pathIn(folder, ini.text("LOGFILE", kDefaultLogName).data())};
  }
  return {};
}

void ApiLog_Init(const char* section, const char* firstText) {
  settings = readLogSettings(section, {platform::moduleFolder(), platform::systemFolder()});
  // Skips the level test, and without APPEND empties the old file. Later texts are always
  // appended.
  emit(firstText, settings.append);
}

void ApiLog_Write(const char* text, int32_t level) {
  if (ApiLog_IsLevelEnabled(level)) emit(text, true);
}

bool ApiLog_IsLevelEnabled(int32_t level) { return level <= settings.level; }
int32_t ApiLog_GetLevel() { return settings.level; }
uint32_t ApiLog_GetFlags1() { return settings.flags1; }
uint32_t ApiLog_GetFlags2() { return settings.flags2; }

}  // namespace mrc
