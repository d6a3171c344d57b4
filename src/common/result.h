// Errors are values across component boundaries: "context: cause" texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace calventa {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& message() const { return message_; }
  // Wraps this error under a context, giving "context: cause".
  Error wrap(const std::string& context) const { return Error(context + ": " + message_); }

 private:
  std::string message_;
};

// Success, or one error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : error_(std::move(e)) {}  // NOLINT: implicit on purpose
  static Status Ok() { return Status(); }

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }
  std::string message() const { return error_ ? error_->message() : std::string(); }

 private:
  std::optional<Error> error_;
};

// A value, or one error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT
  Result(Error e) : v_(std::move(e)) {}      // NOLINT

  bool ok() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<T>(v_); }
  const T& value() const& { return std::get<T>(v_); }
  T&& value() && { return std::get<T>(std::move(v_)); }
  T valueOr(T fallback) const { return ok() ? std::get<T>(v_) : std::move(fallback); }
  T* operator->() { return &std::get<T>(v_); }
  const T* operator->() const { return &std::get<T>(v_); }
  T& operator*() { return std::get<T>(v_); }
  const T& operator*() const { return std::get<T>(v_); }
  const Error& error() const { return std::get<Error>(v_); }
  std::string message() const { return ok() ? std::string() : error().message(); }
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace calventa
