// The process's diagnostic log file, and the INI settings that switch it on. Nothing is locked.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/folders.h"

namespace mrc {

// The level of the reports from the image library and the JBIG2 decoder.
inline constexpr int32_t kErrorLevel = 1;

struct LogSettings {
  int32_t level = 0;  // Texts of a higher level are dropped. With 0 there is no log.
  uint32_t flags1 = 0;
  uint32_t flags2 = 0;
  bool append = false;
  platform::Path file = {};
};

// From the first of the folders whose INI file gives LOG a value. Null folders are skipped.
LogSettings readLogSettings(const char* section, std::initializer_list<const char*> folders);

// Reads the settings beside the library or else the system's, and starts the log with `firstText`.
void ApiLog_Init(const char* section, const char* firstText);
// The file is open only while a text is written. Failures go unnoticed.
void ApiLog_Write(const char* text, int32_t level);

bool ApiLog_IsLevelEnabled(int32_t level);
int32_t ApiLog_GetLevel();
uint32_t ApiLog_GetFlags1();
uint32_t ApiLog_GetFlags2();

}  // namespace mrc
