/*
 * Builds a wrapping error in one pass over the format, so a "%w" inside the cause's own text is
 * not expanded.
 */
#include "base/error.hpp"

namespace melko {

Error Error::Wrap(std::string_view format, const Error& cause) {
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'w') {
      text += cause.message();
      ++i;
    } else {
      text += format[i];
    }
  }
  Error wrapped(std::move(text));
  wrapped.http_status_ = cause.http_status_;
  wrapped.retry_after_ = cause.retry_after_;
  wrapped.reason_ = cause.reason_;
  // A shared copy, so the chain outlives the caller's error.
  wrapped.cause_ = std::make_shared<const Error>(cause);
  return wrapped;
}

}  // namespace melko
