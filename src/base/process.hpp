// Running other programs without a shell.
#pragma once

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

// Splits at runs of white space; no quoting rules.
std::vector<std::string> SplitFields(const std::string& text);

}  // namespace melko
