// Running other programs without a shell.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace melko {

// Runs argv[0] (looked up on PATH when it has no slash) with the other words as its
// arguments, standard input empty and standard error discarded, and returns what it wrote
// to standard output. Fails when it cannot start or exits with a non-zero status.
Result<std::string> RunCapture(const std::vector<std::string>& argv);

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
