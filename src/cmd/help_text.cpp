/*
 * Builds the help and usage texts as plain strings from the command table, so a new row or flag
 * shows up without edits here. The help functions put the long text in front of the matching usage
 * function's result, and both usage functions end in Flags. That helper lays out the root's flags
 * and a subcommand's flags differently, depending on verbose_is_global.
 */
#include "cmd/help_text.hpp"

#include <algorithm>

#include "cmd/root.hpp"

namespace melko::cmd {
namespace {

constexpr std::string_view kHelpShort = "Help about any command";

// Text already as wide as the column comes back unchanged, never cut, so callers add their own gap
// to the width.
std::string Pad(std::string_view s, std::size_t width) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string CommandList() {
  // The width starts at the length of "help", which gets its line below and not from the loop.
  // With linkcontext (11 letters) as the longest name, names are padded to 12 and help texts start
  // after 15 characters.
  std::size_t width = 4;  // "help"
  for (const auto& entry : CommandTable()) {
    if (!entry.hidden) width = std::max(width, entry.name().size());
  }
  std::string out = "Available Commands:\n";
  auto line = [&](std::string_view name, std::string_view help) {
    out += "  " + Pad(name, width + 1) + " " + std::string(help) + "\n";
  };
  for (const auto& entry : CommandTable()) {
    if (!entry.hidden) line(entry.name(), entry.short_help);
  }
  line("help", kHelpShort);
  return out;
}

std::string Flags(std::string_view help_for, bool with_verbose, bool verbose_is_global,
                  const std::vector<FlagSpec>& own = {}) {
  std::string out = "Flags:\n";
  // The help column sits three blanks after the longest flag, and never before column 18.
  std::size_t column = 18;
  const auto spelled = [](const FlagSpec& f) {
    return "      --" + std::string(f.name) + (f.value_name.empty() ? "" : " " + std::string(f.value_name));
  };
  // For example, "      --notify-format TEMPLATE" is 30 characters long, which moves the help
  // column to 33.
  for (const auto& f : own) column = std::max(column, spelled(f).size() + 3);
  for (const auto& f : own) {
    // A help text of several lines continues under its first line.
    std::string help(f.help);
    // The next search starts just past the blanks inserted, at the continuation line's first
    // character.
    for (auto nl = help.find('\n'); nl != std::string::npos; nl = help.find('\n', nl + column + 1)) {
      help.insert(nl + 1, std::string(column, ' '));
    }
    out += Pad(spelled(f), column) + help + "\n";
  }
  const std::string help_line = Pad("  -h, --help", column) + "help for " + std::string(help_for) + "\n";
  // The spacing is fixed for column 18: 15 characters of flag and three blanks. It need not follow
  // a wider column, because the root passes no flags of its own and subcommands print this line in
  // a separate block.
  const std::string verbose_line = "  -v, --verbose   enable verbose logging\n";
  out += help_line;
  if (with_verbose && !verbose_is_global) out += verbose_line;
  if (!verbose_is_global) out += "  -V, --version   version for melko\n";
  if (with_verbose && verbose_is_global) out += "\nGlobal Flags:\n" + verbose_line;
  return out;
}

}  // namespace

std::string RootUsage(bool with_verbose) {
  return "Usage:\n  melko [flags]\n  melko [command]\n\n" + CommandList() + "\n" + Flags("melko", with_verbose, false) +
         "\nUse \"melko [command] --help\" for more information about a command.\n";
}

std::string RootHelp(bool with_verbose) { return std::string(kRootLong) + "\n\n" + RootUsage(with_verbose); }

std::string CommandUsage(const CommandEntry& entry, bool with_verbose) {
  std::string out = "Usage:\n  melko " + std::string(entry.use);
  // Only the usage line of completion goes without this marker; its flags block is still printed
  // below.
  if (entry.name() != "completion") out += " [flags]";
  out += "\n";
  if (!entry.aliases.empty()) {
    out += "\nAliases:\n  " + std::string(entry.name());
    for (auto a : entry.aliases) out += ", " + std::string(a);
    out += "\n";
  }
  out += "\n" + Flags(entry.name(), with_verbose, true, entry.flags);
  return out;
}

std::string CommandHelp(const CommandEntry& entry, bool with_verbose) {
  std::string text(entry.long_help.empty() ? entry.short_help : entry.long_help);
  // Ends the text with a line break if it has none, so that the one added below makes a blank line
  // before the usage.
  if (!text.empty() && text.back() != '\n') text += "\n";
  return text + "\n" + CommandUsage(entry, with_verbose);
}

}  // namespace melko::cmd
