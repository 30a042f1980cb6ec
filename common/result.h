#pragma once
// What a core's fallible function returns: its value, or the reason there is none, as one
// object. It is the part of C++23's std::expected that the cores use, with the error always a
// text a person can read; the programs turn it into a message or an exit code.
//
//   Result<Manifest> Parse(...) { if (bad) return Failure("no #EXTM3U"); return manifest; }
//   auto m = Parse(...); if (!m) Report(m.error()); else Use(*m);
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane {

// The reason a Result holds no value.
struct Failure {
  explicit Failure(std::string why) : message(std::move(why)) {}
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<T, Failure>, "a Result of a Failure says nothing");

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Only on a Result that has a value.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only on a Result without a value.
  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

// Success with nothing to give, or the reason it failed.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure.message)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const std::string& error() const { return failure_; }

 private:
  std::string failure_;
  bool failed_ = false;
};

}  // namespace korvane
