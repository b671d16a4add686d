// Passing a failure up, for any result enum whose success is kOk.
#pragma once

// Marks a result enum. It is a macro because clang-format misreads an enum with an attribute.
#define MRC_MUST_USE [[nodiscard]]

namespace mrc {

template <typename Result>
constexpr bool failed(Result result) {
  return result != Result::kOk;
}

}  // namespace mrc

// Returns the call's result from the enclosing function unless it is kOk.
#define MRC_TRY(...)                                                                   \
  do {                                                                                 \
    if (const auto tryResult_ = (__VA_ARGS__); ::mrc::failed(tryResult_)) [[unlikely]] \
      return tryResult_;                                                               \
  } while (false)
