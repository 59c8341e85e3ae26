/*
 * Offers a text to the desktop's clipboard programs one after another and stops at the first that
 * takes it. The session's variables choose the programs, PATH locates them, and the failures are
 * gathered into one error.
 */
#include "tui/clipboard.hpp"

#include <chrono>

#include "base/process.hpp"

namespace melko::tui {
namespace {

// How long one clipboard program may take (it runs in a background task).
constexpr std::chrono::milliseconds kClipboardWait{3000};

// A variable that is set but empty counts as unset.
bool IsSet(const Environment& env, const std::string& name) {
  const auto value = env(name);
  return value && !value->empty();
}

}  // namespace

std::vector<std::vector<std::string>> ClipboardPrograms(const Environment& env) {
  std::vector<std::vector<std::string>> programs;
  if (IsSet(env, "WAYLAND_DISPLAY")) programs.push_back({"wl-copy"});
  if (IsSet(env, "DISPLAY")) {
    programs.push_back({"xclip", "-selection", "clipboard"});
    programs.push_back({"xsel", "--clipboard", "--input"});
  }
  return programs;
}

Status CopyWithPrograms(const std::vector<std::vector<std::string>>& programs, const std::string& path,
                        const std::string& text) {
  if (programs.empty()) return Error("no graphical session to copy in");
  std::string failures;
  // Each command is copied, because its first word is replaced by the full path found, while the
  // bare name is kept for the error text.
  for (std::vector<std::string> argv : programs) {
    const std::string name = argv[0];
    Status copied;
    if (auto file = FindOnPath(name, path)) {
      argv[0] = *file;
      copied = RunWithInput(argv, text, kClipboardWait);
      if (copied) return {};
    } else {
      copied = Error("not installed");
    }
    if (!failures.empty()) failures += "; ";
    // With neither program present this builds "xclip: not installed; xsel: not installed".
    failures += name + ": " + copied.error().message();
  }
  return Error(failures);
}

Status SystemClipboard(const std::string& text) {
  const Environment env = ProcessEnvironment();
  return CopyWithPrograms(ClipboardPrograms(env), env("PATH").value_or(""), text);
}

}  // namespace melko::tui
