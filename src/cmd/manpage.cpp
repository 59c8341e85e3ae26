/*
 * Writes the manual page as one roff string: fixed sections first, then the commands from the
 * command table, then the exit statuses, environment and files from the tables below. Text from
 * the tables passes through Roff, mostly by way of Sentence, Preformatted or Joined, which escape
 * it for roff. The literals inside ManPage are appended as they are and so carry their roff
 * escapes already. The order of the appends is the order of the page.
 */
#include "cmd/manpage.hpp"

#include <set>
#include <string_view>

#include "cmd/root.hpp"
#include "cmd/version.hpp"

namespace melko::cmd {
namespace {

// One tagged item of a section: the name becomes the bold tag, the text the paragraph under it.
struct Entry {
  std::string_view name;
  std::string_view text;
};

// Entries are plain text without roff escapes. Section escapes both fields, and Sentence
// capitalises the text and adds the full stop, so the texts here can start in lower case and end
// without one.
constexpr Entry kEnvironment[] = {
    {"HOME", "the home folder, under which melko keeps its files (~/.config/melko)"},
    {"XDG_CONFIG_HOME", "when set to an absolute path, the folder holding melko/ instead of ~/.config"},
    {"XDG_STATE_HOME", "when set to an absolute path, the folder holding melko/tui.log instead of ~/.local/state"},
    {"TMPDIR", "the folder of the status cache melko.cache (/tmp without it)"},
    {"CLIENT_ID, CLIENT_SECRET, CLIENT_SECRET_CMD, PORT",
     "override the keys client_id, client_secret, client_secret_cmd and port of client.yml, even when set to the "
     "empty text"},
    {"SSL_CERT_DIR, SSL_CERT_FILE",
     "another store of trusted certificates than /etc/ssl/certs (a hashed folder, or a bundle file)"},
    {"WAYLAND_DISPLAY, DISPLAY", "choose the clipboard the interface copies links to: wl-copy, else xclip or xsel"},
    {"TERM", "the terminal type; the interface needs one other than dumb"},
    {"MELKO_API_URL, MELKO_ACCOUNTS_URL",
     "the Web API (<base>/v1/) and the accounts service (<base>) to talk to instead of Spotify, such as melko's own "
     "emulator in tests"},
};

constexpr Entry kFiles[] = {
    {"~/.config/melko/client.yml", "your application's credentials and the login callback port"},
    {"~/.config/melko/auth.json", "the login token (mode 0600); delete it to sign in again"},
    {"~/.config/melko/auth.json.lock", "taken while a process stores a new token; holds nothing"},
    {"~/.config/melko/device.json", "the device picked with melko setdevice"},
    {"~/.config/melko/radio.json, ~/.config/melko/radio.db",
     "the current radio playlist and the tracks already used in it"},
    {"~/.config/melko/radio.lock, ~/.config/melko/radio.pending",
     "taken by the radio command under way; left only by a radio melko could not finish, and cleared up by the next "
     "one"},
    {"~/.config/melko/service.json", "what Spotify refused this application, kept for a day"},
    {"$TMPDIR/melko.cache", "a five-second cache of status and nowplaying, shared by your melko processes"},
    {"$TMPDIR/melko.cache.lock", "taken by a follower or melko mpris while it asks Spotify for the others"},
    {"~/.local/state/melko/tui.log", "what the interface logs while it has the screen"},
};

constexpr Entry kExitStatus[] = {
    {"0", "success, also when there was nothing to do (pause while paused, like with nothing playing)"},
    {"1", "a wrong command line, or a failure the command reports"},
    {"2", "a configuration or login failure"},
};

// Text for a roff line: backslashes and hyphens escaped, line breaks joined into one line, and
// a leading dot or quote kept from being read as a request.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      // A single backslash would start a roff escape; \e prints one instead.
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  // One check at the start is enough, because line breaks have become blanks and the result is a
  // single line. The \& prints nothing but moves the dot or quote away from the line's first
  // position: ".x" becomes "\&.x".
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// One paragraph: the first letter capitalised, a full stop at the end.
std::string Sentence(std::string_view text) {
  std::string out = Roff(text);
  // This runs on the escaped text, so one that began with a hyphen now starts with a backslash and
  // keeps its letters as they are. Only a to z are changed.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  if (!out.empty() && out.back() != '.') out += '.';
  return out;
}

// A help text laid out in lines and paragraphs of its own (the completion command's), kept as
// it is.
std::string Preformatted(std::string_view text) {
  // Between .nf and .fi roff keeps the line breaks. Each line goes through Roff separately,
  // because the guard for a leading dot or quote has to work on every line.
  std::string out = ".nf\n";
  while (!text.empty()) {
    const auto nl = text.find('\n');
    out += Roff(text.substr(0, nl)) + "\n";
    // A final line break leaves the rest empty and ends the loop, so "a\n\nb\n" gives the three
    // lines "a", "" and "b" with no blank line after them.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  return out + ".fi\n";
}

std::string Joined(const std::vector<std::string_view>& words) {
  std::string out;
  for (auto w : words) out += (out.empty() ? "" : ", ") + Roff(w);
  return out;
}

void Section(std::string& out, std::string_view title, const Entry* begin, const Entry* end) {
  out += ".SH " + std::string(title) + "\n";
  // After .TP the next line is the tag and the lines after it are the indented body, so the name
  // and the text must stay on separate lines.
  for (const Entry* e = begin; e != end; ++e) out += ".TP\n.B " + Roff(e->name) + "\n" + Sentence(e->text) + "\n";
}

}  // namespace

std::string ManPage() {
  const std::string version = VersionText();
  std::string out;
  out += ".\\\" The manual page of melko, made from its command table by `melko __manpage`.\n";
  // The empty argument is the date field of .TH; the version fills the source field after it.
  out += ".TH MELKO 1 \"\" \"" + Roff(version) + "\" \"User Commands\"\n";
  // Paths and field names read better unbroken and unstretched.
  out += ".nh\n.ad l\n";
  out += ".SH NAME\nmelko \\- a terminal client for the Spotify Web API\n";
  out += ".SH SYNOPSIS\n.B melko\n[\\fB\\-v\\fR] [\\fIcommand\\fR] [\\fIargument\\fR...] [\\fIflag\\fR...]\n";
  out += ".br\n.B melko \\-\\-version\n";
  out += ".SH DESCRIPTION\n" + Sentence(kRootLong) + "\n";
  out +=
      ".PP\nWith no command, melko opens the full\\-screen interface, as \\fBmelko tui\\fR does. Results go to "
      "standard output, logs and errors to standard error.\n";
  out += ".SH OPTIONS\n";
  // .BR alternates bold and roman, which leaves the quoted comma between the two spellings in
  // roman.
  out += ".TP\n.BR \\-h \", \" \\-\\-help\nShow the help of melko, or of the command it follows, and exit.\n";
  out += ".TP\n.BR \\-v \", \" \\-\\-verbose\nEnable verbose logging (on standard error).\n";
  out += ".TP\n.BR \\-V \", \" \\-\\-version\nPrint melko's version and exit.\n";

  out += ".SH COMMANDS\n";
  // An alias names the first command that claims it, so a later command's copy is left out.
  std::set<std::string_view> taken;
  // All names go in before an alias is looked at, so an alias equal to the name of a later command
  // is dropped as well.
  for (const auto& entry : CommandTable()) taken.insert(entry.name());
  for (const auto& entry : CommandTable()) {
    const std::string_view use = entry.use;
    // What follows the first blank in use is the argument part: "next {amount}" gives the tag next
    // in bold and {amount} in italics. A use without a blank has no such part.
    const auto space = use.find(' ');
    out += ".TP\n.B " + Roff(entry.name());
    if (space != std::string_view::npos) out += " \\fI" + Roff(use.substr(space + 1)) + "\\fR";
    // A blank line inside the long help means that it has a layout of its own, which Sentence
    // would flatten into one paragraph. The short help then serves as the opening sentence, since
    // the long text is no longer one.
    if (entry.long_help.find("\n\n") != std::string_view::npos) {
      out += "\n" + Sentence(entry.short_help) + "\n" + Preformatted(entry.long_help);
    } else {
      out += "\n" + Sentence(entry.long_help.empty() ? entry.short_help : entry.long_help) + "\n";
    }
    std::vector<std::string_view> aliases;
    for (auto a : entry.aliases) {
      // The insert both tests and claims the alias: second is false when a command name or an
      // earlier row already has it.
      if (taken.insert(a).second) aliases.push_back(a);
    }
    if (!aliases.empty()) out += ".br\nAliases: " + Joined(aliases) + ".\n";
    if (!entry.arg_words.empty()) out += ".br\nArgument words: " + Joined(entry.arg_words) + ".\n";
    // Leaves before .RS, so a command without flags gets neither the indent nor the .RE that
    // closes it.
    if (entry.flags.empty()) continue;
    out += ".RS\n";
    for (const auto& flag : entry.flags) {
      out += ".TP\n.B \\-\\-" + Roff(flag.name);
      if (!flag.value_name.empty()) out += " \\fI" + Roff(flag.value_name) + "\\fR";
      out += "\n" + Sentence(flag.help) + "\n";
      if (!flag.values.empty()) out += ".br\nValues: " + Joined(flag.values) + ".\n";
    }
    out += ".RE\n";
  }
  // As in the help text, help is added by hand after the loop over the table.
  out += ".TP\n.B help \\fI[command]\\fR\nHelp about any command.\n";

  Section(out, "EXIT STATUS", std::begin(kExitStatus), std::end(kExitStatus));
  Section(out, "ENVIRONMENT", std::begin(kEnvironment), std::end(kEnvironment));
  Section(out, "FILES", std::begin(kFiles), std::end(kFiles));
  out +=
      ".SH SEE ALSO\nThe README of melko, for the set\\-up of a Spotify application, status bars, MPRIS and "
      "the interface's keys.\n";
  return out;
}

}  // namespace melko::cmd
