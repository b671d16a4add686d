// Trace channels, the sinks they write to, and the tracing of a function's entry and result.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "Mrc/src/support/result.h"
#include "platform/critical_section.h"

namespace mrc {

inline constexpr char kLineEnd[] = "\r\n";

enum class SinkInterface : uint32_t { kLog = 10, kIndent = 22 };

// A reference-counted receiver of trace text, which may offer only one of the two interfaces.
class TraceSink {
 public:
  // A success adds a reference.
  virtual QK_RESULT QueryInterface(SinkInterface id, TraceSink** sink) = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;

  // SinkInterface::kLog.
  virtual void Write(const char* text, int32_t level) = 0;
  virtual int32_t GetLevel() const = 0;

  // SinkInterface::kIndent.
  virtual void Indent(int32_t level) = 0;
  virtual void Unindent(int32_t level) = 0;
  virtual void NewLine(int32_t level) = 0;

 protected:
  ~TraceSink() = default;
};

// Holds a section of its own, so it shuts nobody out: one thread at a time uses the library.
class ScopedLock {
 public:
  ScopedLock() { section_.enter(); }
  ~ScopedLock() { section_.leave(); }

 private:
  platform::CriticalSection section_;
};

// Writes to its direct sink or, lacking one, to each sink of its host. It owns none of them.
class TraceChannel {
 public:
  enum class RecordEnd : uint32_t { kLineAndLevel = 0, kLine = 1 };

  void connect(TraceSink* direct, std::span<TraceSink* const> host = {}) {
    direct_ = direct;
    host_ = host;
  }

  int32_t GetMaxLevel() const;
  void Write(const char* text, int32_t level) const;
  void WriteLine(const char* text, int32_t level) const;
  void WriteNumber(uint32_t value, int32_t level) const;
  void NewLine(int32_t level) const;
  void Indent(int32_t level) const;
  void Unindent(int32_t level) const;

  // A record is written at the level on top of a stack. A full stack has its top replaced.
  void pushLevel(int32_t level);
  int32_t CurrentLevel() const;
  TraceChannel& WriteResultName(QK_RESULT code);
  // The last level is never removed.
  TraceChannel& EndRecord(RecordEnd end);

 private:
  template <SinkInterface kId, typename Action>
  void forEachSink(Action action) const;

  TraceSink* direct_ = nullptr;
  std::span<TraceSink* const> host_;
  std::array<int32_t, 8> levels_ = {};
  size_t levelCount_ = 0;
};

// For the QD instance's messages. A reader's Init connects it to the logger.
TraceChannel& messageChannel();
// For trace scopes. The library connects nothing to it.
TraceChannel& scopeChannel();

// Traces a function's name, indents what follows, and traces any result but a plain success.
class TraceScope {
 public:
  TraceScope(const char* name, int32_t level);
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;
  ~TraceScope() {
    if (!returned_) WriteReturn(nullptr);
  }

  QK_RESULT Return(QK_RESULT result);
  void Close();
  // Null for a function that was left without a result.
  void WriteReturn(const QK_RESULT* result);

 private:
  bool enabled() const { return level_ <= scopeChannel().GetMaxLevel(); }

  const char* name_;
  int32_t level_;
  bool returned_ = false;
  bool opened_;
};

}  // namespace mrc
