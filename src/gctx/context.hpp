// The run context: one per process, handed to every operation and Web API request.
#pragma once

#include <sstream>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gctx/log.hpp"

namespace melko::gctx {

namespace detail {

struct Operand {
  std::string text;
  bool is_string;
};

template <class T>
Operand ToOperand(const T& value) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    return {value ? "true" : "false", false};
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return {std::string(std::string_view(value)), true};
  } else {
    std::ostringstream out;
    out << value;
    return {out.str(), false};
  }
}

// Joins operands by the plain print rule: a blank only between two non-text operands.
std::string JoinPrint(const std::vector<Operand>& operands);

}  // namespace detail

class Context {
 public:
  Context(Logger main_logger, Logger debug_logger, std::stop_token cancel)
      : log(std::move(main_logger)), Debug(std::move(debug_logger)), cancel_(std::move(cancel)) {}

  Logger log;    // the main logger
  Logger Debug;  // configured like the main one; nothing writes to it

  // One info record whose message is the arguments joined by the plain print rule.
  template <class... Args>
  void Println(const Args&... args) const {
    log.Info(detail::JoinPrint({detail::ToOperand(args)...}));
  }

  // Cancellation of requests made under this context.
  const std::stop_token& cancel() const { return cancel_; }
  bool Cancelled() const { return cancel_.stop_requested(); }

 private:
  std::stop_token cancel_;
};

// A run context around `cancel`, with both loggers writing JSON lines to standard error.
Context NewContext(std::stop_token cancel = {});

}  // namespace melko::gctx
