// Passing trace text on to the sinks.
#include "Mrc/src/support/trace.h"

#include <algorithm>
#include <utility>

#include "Mrc/src/support/api_log.h"

namespace mrc {
namespace {

constexpr int32_t kDefaultRecordLevel = 3;

// Constant initialization makes both channels usable from the constructors of other static
// objects, whatever order those run in.
constinit TraceChannel messages;
constinit TraceChannel scopes;

// Holds one interface of a sink, if the sink offers it.
template <SinkInterface kId>
class SinkPtr {
 public:
  explicit SinkPtr(TraceSink& sink) {
    // A failed query counts as no interface, whatever it may have left in the pointer, so the
    // destructor releases only what was really obtained.
    if (isErrorCode(sink.QueryInterface(kId, &held_))) held_ = nullptr;
  }
  // A copy would release the same interface twice.
  SinkPtr(const SinkPtr&) = delete;
  SinkPtr& operator=(const SinkPtr&) = delete;
  ~SinkPtr() {
    if (held_) held_->Release();
  }

  explicit operator bool() const { return held_ != nullptr; }
  TraceSink& operator*() const { return *held_; }
  TraceSink* operator->() const { return held_; }

 private:
  TraceSink* held_ = nullptr;
};

using LogSinkPtr = SinkPtr<SinkInterface::kLog>;
using IndentSinkPtr = SinkPtr<SinkInterface::kIndent>;

// A sink that can indent ends the line itself; one that only logs is sent the line end as text.
// One that offers neither is passed over.
void endLineOf(TraceSink& sink, int32_t level) {
  if (const IndentSinkPtr indenting{sink}) {
    indenting->NewLine(level);
  } else if (const LogSinkPtr log{sink}) {
    log->Write(kLineEnd, level);
  }
}

}  // namespace

TraceChannel& messageChannel() { return messages; }
TraceChannel& scopeChannel() { return scopes; }

// A direct sink replaces the host's sinks altogether and is not asked for the interface. Among the
// host's, those that lack kId are skipped, and each interface is released before the next sink's
// turn.
template <SinkInterface kId, typename Action>
void TraceChannel::forEachSink(Action action) const {
  if (direct_) return action(*direct_);
  for (TraceSink* sink : host_) {
    if (const SinkPtr<kId> offered{*sink}) action(*offered);
  }
}

// Sinks at levels 2 and 5 give 5. A single host sink without a log makes the answer 0 whatever the
// others say, and so does having no sinks.
int32_t TraceChannel::GetMaxLevel() const {
  if (direct_) return direct_->GetLevel();
  int32_t highest = 0;
  for (TraceSink* sink : host_) {
    const LogSinkPtr log(*sink);
    if (!log) return 0;
    highest = std::max(highest, log->GetLevel());
  }
  return highest;
}

void TraceChannel::Write(const char* text, int32_t level) const {
  // Held until the text has gone to the last sink.
  const ScopedLock lock;
  forEachSink<SinkInterface::kLog>([&](TraceSink& sink) { sink.Write(text, level); });
}

void TraceChannel::WriteLine(const char* text, int32_t level) const {
  Write(text, level);
  NewLine(level);
}

void TraceChannel::WriteNumber(uint32_t value, int32_t level) const {
  // The formatted text is a temporary that lives until Write returns, so its pointer must not be
  // kept.
  Write(FormatUnsigned(value).data(), level);
}

void TraceChannel::NewLine(int32_t level) const {
  if (direct_) return direct_->NewLine(level);
  for (TraceSink* sink : host_) endLineOf(*sink, level);
}

void TraceChannel::Indent(int32_t level) const {
  forEachSink<SinkInterface::kIndent>([&](TraceSink& sink) { sink.Indent(level); });
}

void TraceChannel::Unindent(int32_t level) const {
  forEachSink<SinkInterface::kIndent>([&](TraceSink& sink) { sink.Unindent(level); });
}

// Once the stack is full its count stays put, and the new level replaces the top one instead of
// running past the end.
void TraceChannel::pushLevel(int32_t level) {
  levelCount_ = std::min(levelCount_ + 1, levels_.size());
  levels_[levelCount_ - 1] = level;
}

int32_t TraceChannel::CurrentLevel() const {
  return levelCount_ > 0 ? levels_[levelCount_ - 1] : kDefaultRecordLevel;
}

TraceChannel& TraceChannel::WriteResultName(QK_RESULT code) {
  if (const char* name = resultName(code)) {
    Write(name, CurrentLevel());
  } else {
    // An unnamed negative code appears as its unsigned counterpart: -1019 is written as
    // 4294966277.
    WriteNumber(static_cast<uint32_t>(code), CurrentLevel());
  }
  return *this;
}

TraceChannel& TraceChannel::EndRecord(RecordEnd end) {
  // The line must end at the record's own level, so this comes before the level is dropped. The
  // bottom level is never dropped.
  NewLine(CurrentLevel());
  if (end == RecordEnd::kLineAndLevel && levelCount_ > 1) --levelCount_;
  return *this;
}

// Keeps the pointer, so the name must outlive the scope. Whether tracing was on is remembered in
// opened_, so that Close undoes an indent only if one was made, even if tracing is switched
// meanwhile.
TraceScope::TraceScope(const char* name, int32_t level)
    : name_(name), level_(level), opened_(enabled()) {
  if (!opened_) return;
  scopes.WriteLine(name_, level_);
  scopes.Indent(level_);
}

// Gives its argument back unchanged. Plain successes close the scope silently; warnings such as
// 502, errors, and values that are neither, such as -1, are written out.
QK_RESULT TraceScope::Return(QK_RESULT result) {
  if (IsSuccessCode(result) && !isWarningCode(result)) {
    Close();
  } else {
    WriteReturn(&result);
  }
  return result;
}

void TraceScope::Close() {
  returned_ = true;
  // The exchange makes a second call harmless: the indent is undone once.
  if (std::exchange(opened_, false)) scopes.Unindent(level_);
}

void TraceScope::WriteReturn(const QK_RESULT* result) {
  // Closing first puts the line at the indentation of the scope's own name. Tracing is then tested
  // afresh, so it is reported even if the entry was not.
  Close();
  if (!enabled()) return;
  scopes.Write(name_, kErrorLevel);
  scopes.Write(" returns ", kErrorLevel);
  if (!result) return scopes.WriteLine(" unsuccessfully", kErrorLevel);
  // WriteResultName and EndRecord take their level from the stack, so this puts the rest of the
  // line at the same level as its start.
  scopes.pushLevel(kErrorLevel);
  scopes.WriteResultName(*result).EndRecord(TraceChannel::RecordEnd::kLine);
}

}  // namespace mrc
