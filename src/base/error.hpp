// Error values: every operation returns a Result that is either a value or an Error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace melko {

// A failure: its text, the HTTP status when a request failed, and the error it wraps.
class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}

  // Builds an error whose text is `format` with every "%w" replaced by the cause's text;
  // the cause stays attached and its HTTP details carry over.
  static Error Wrap(std::string_view format, const Error& cause);

  const std::string& message() const { return message_; }
  const std::string& what() const { return message_; }

  int http_status() const { return http_status_; }
  Error& set_http_status(int status) {
    http_status_ = status;
    return *this;
  }
  // Seconds from a Retry-After header, when the service sent one.
  std::optional<int> retry_after() const { return retry_after_; }
  Error& set_retry_after(std::optional<int> seconds) {
    retry_after_ = seconds;
    return *this;
  }
  // Machine-readable reason the service gave (for example NO_ACTIVE_DEVICE).
  const std::string& reason() const { return reason_; }
  Error& set_reason(std::string reason) {
    reason_ = std::move(reason);
    return *this;
  }

  // The wrapped error, or nullptr.
  const Error* cause() const { return cause_.get(); }

 private:
  std::string message_;
  int http_status_ = 0;
  std::optional<int> retry_after_;
  std::string reason_;
  std::shared_ptr<const Error> cause_;
};

// Either a T or an Error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success, or an Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : e_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *e_; }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace melko
