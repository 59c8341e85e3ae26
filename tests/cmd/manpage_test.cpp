// The manual page the build writes: every command of the table, its aliases, arguments and
// flags, and the sections a page needs; and man renders it without a warning.
#include "cmd/manpage.hpp"

#include <gtest/gtest.h>

#include <set>

#include "cmd/root.hpp"
#include "support/melko_process.hpp"

namespace melko {
namespace {

// Text as roff spells it: hyphens escaped.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

TEST(ManPage, TheBuiltPageIsTheOneTheTableMakes) {
  const std::string page = testing::FileText(MELKO_MANPAGE);
  ASSERT_FALSE(page.empty()) << MELKO_MANPAGE;
  EXPECT_EQ(page, cmd::ManPage());
}

TEST(ManPage, EveryCommandWithItsAliasesArgumentsAndFlags) {
  const std::string page = cmd::ManPage();
  std::set<std::string_view> taken;
  for (const auto& entry : cmd::CommandTable()) taken.insert(entry.name());
  for (const auto& entry : cmd::CommandTable()) {
    const std::string name(entry.name());
    const auto start = page.find("\n.TP\n.B " + Roff(name) + "\n");
    const auto with_args = page.find("\n.TP\n.B " + Roff(name) + " \\fI");
    ASSERT_TRUE(start != std::string::npos || with_args != std::string::npos) << name;
    // The command's part of the page runs to the next command (its flags are ".B \-\-...").
    const auto from = std::min(start, with_args);
    auto to = page.find("\n.TP\n.B ", from + 1);
    while (to != std::string::npos && page.compare(to + 8, 1, "\\") == 0) to = page.find("\n.TP\n.B ", to + 1);
    const std::string part = page.substr(from, to - from);
    const auto space = entry.use.find(' ');
    if (space != std::string_view::npos) {
      EXPECT_TRUE(Has(part, Roff(entry.use.substr(space + 1)))) << name;
    }
    for (auto alias : entry.aliases) {
      // An alias that an earlier command claims is that command's.
      if (taken.insert(alias).second) {
        EXPECT_TRUE(Has(part, Roff(alias))) << name << " " << alias;
      }
    }
    for (auto word : entry.arg_words) EXPECT_TRUE(Has(part, Roff(word))) << name << " " << word;
    for (const auto& flag : entry.flags) {
      EXPECT_TRUE(Has(part, ".B \\-\\-" + Roff(flag.name))) << name << " --" << flag.name;
      if (!flag.value_name.empty()) {
        EXPECT_TRUE(Has(part, Roff(flag.value_name))) << name << " " << flag.name;
      }
      for (auto value : flag.values) EXPECT_TRUE(Has(part, Roff(value))) << name << " " << value;
    }
  }
  EXPECT_TRUE(Has(page, ".B help \\fI[command]\\fR"));
  // s names play, not seek.
  EXPECT_TRUE(Has(page, "Aliases: pl, start, s.\n"));
  EXPECT_FALSE(Has(page, "Aliases: s.\n"));
}

TEST(ManPage, OptionsExitStatusesEnvironmentAndFiles) {
  const std::string page = cmd::ManPage();
  for (const char* text :
       {".SH NAME\nmelko \\- ", ".SH SYNOPSIS", ".SH OPTIONS", "\\-\\-verbose", "\\-\\-version", "\\-\\-help",
        ".SH EXIT STATUS\n.TP\n.B 0\n", "\n.TP\n.B 1\n", "\n.TP\n.B 2\n", ".SH ENVIRONMENT", "XDG_CONFIG_HOME",
        "TMPDIR", "CLIENT_SECRET_CMD", "SSL_CERT_FILE", ".SH FILES", "~/.config/melko/client.yml",
        "~/.config/melko/auth.json", "$TMPDIR/melko.cache"}) {
    EXPECT_TRUE(Has(page, text)) << text;
  }
}

TEST(ManPage, ManRendersItWithoutAWarning) {
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
  // As lintian asks man for its warnings, then the page as a reader sees it.
  testing::MelkoHome home;
  const auto r = home.Run({"-c",
                           "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \"$0\" >/dev/null && "
                           "MANWIDTH=80 man -l \"$0\"",
                           MELKO_MANPAGE},
                          {}, "/bin/sh");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const auto& entry : cmd::CommandTable()) {
    EXPECT_NE(r.out.find("\n       " + std::string(entry.name())), std::string::npos) << entry.name();
  }
}

}  // namespace
}  // namespace melko
