// Running other programs without a shell.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace melko {

struct CaptureLimits {
  std::chrono::milliseconds timeout{10000};  // then the program is killed
  std::size_t max_output = 64 * 1024;        // standard output beyond this is a failure
  std::size_t max_error = 4096;              // standard error kept for the failure's text
};

// What a program that did not succeed left behind.
struct CaptureFailure {
  std::string reason;  // "exit status 3", "signal: Killed", "no output within 10 s" ...
  std::string error;   // the start of what it wrote to standard error
};

// Runs argv[0] (looked up on PATH when it has no slash) with the other words as its
// arguments, standard input empty, and returns what it wrote to standard output. Fails when
// it cannot start, exits with a non-zero status, outlives the timeout or writes too much.
// Reading stops when the program exits, even if a child it left behind holds the pipes.
// On failure, `failure` (when given) receives the reason and its standard error.
Result<std::string> RunCapture(const std::vector<std::string>& argv, const CaptureLimits& limits = {},
                               CaptureFailure* failure = nullptr);

// Starts argv without waiting for it; it is reaped in the background.
Status StartDetached(const std::vector<std::string>& argv);

// Runs argv[0] (looked up on PATH when it has no slash) without a shell, with `text` on its
// standard input and its output discarded, and waits at most `wait` for it. Fails when it cannot
// start, exits with a non-zero status, does not read the text or has not ended in time (it is then
// left to finish and reaped in the background).
Status RunWithInput(const std::vector<std::string>& argv, const std::string& text, std::chrono::milliseconds wait);

// The executable file `program` in the first folder of `path` (a PATH value) that holds one.
std::optional<std::string> FindOnPath(const std::string& program, const std::string& path);

// Splits at runs of white space; no quoting rules.
std::vector<std::string> SplitFields(const std::string& text);

}  // namespace melko
