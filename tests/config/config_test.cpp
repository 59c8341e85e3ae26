/*
 * Checks how the client settings come together: the configuration folder is chosen, a YAML file
 * there is read, environment variables are laid over it, and the client secret is taken from the
 * values or from a command. The folder and loading tests pass the environment in as a function
 * over a map, so the variables of the real process do not affect them. Files are written to
 * temporary folders. The secret tests start real programs such as printf and sh. Failures come
 * back as results whose messages are part of what is checked.
 */
#include <gtest/gtest.h>

#include <map>

#include "config/values.hpp"
#include "support/melko_process.hpp"

namespace melko::config {
namespace {

// The returned function owns the map, so it may outlive the argument. A missing name gives no
// value while an empty one gives an empty string, a difference the loading tests rely on.
Environment FakeEnv(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// XDG_CONFIG_HOME counts only when it is an absolute path, and is then used as it stands; an empty
// or relative one is passed over. HOME and the password database's home get /.config added, so /h
// becomes /h/.config. With none of the three the result is an error.
TEST(ConfigDir, FollowsXdgThenHomeThenThePasswordDatabaseNeverTheWorkingFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> password_home;
    std::string dir;  // empty: an error
  };
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/p", "/x"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/p", "/h/.config"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}}, "/p", "/h/.config"},
      {{{"HOME", "/h"}}, "/p", "/h/.config"},
      {{}, "/p", "/p/.config"},
      {{{"HOME", ""}, {"XDG_CONFIG_HOME", ""}}, "/p", "/p/.config"},
      {{}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto dir = UserConfigDir(FakeEnv(c.env), [&] { return c.password_home; });
    if (c.dir.empty()) {
      ASSERT_FALSE(dir.ok());
      EXPECT_EQ(dir.error().message(), "cannot find the configuration folder: set HOME or XDG_CONFIG_HOME");
    } else {
      ASSERT_TRUE(dir.ok()) << c.dir;
      EXPECT_EQ(*dir, c.dir);
    }
  }
  EXPECT_EQ(MelkoPath("/x", "client.yml"), "/x/melko/client.yml");
  // An empty folder gives a relative path, with no slash put in front.
  EXPECT_EQ(MelkoPath("", "client.yml"), "melko/client.yml");
}

struct LoadCase {
  std::string name;
  std::string yaml;  // empty: no file
  std::map<std::string, std::string> env;
  // The rows below fill this by position: client id, secret, secret command, port.
  Values want;
};

class ConfigLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ConfigLoad, FileThenEnvironment) {
  const auto& c = GetParam();
  testing::TempDir dir;
  const std::string path = dir.path() + "/client.yml";
  // Without this write the file is missing, which is no error: the environment alone then supplies
  // the values. A file that exists but is empty does fail, as ConfigLoadErrors shows.
  if (!c.yaml.empty()) dir.Write("client.yml", c.yaml);
  auto v = LoadValues(path, FakeEnv(c.env));
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(v->ClientId, c.want.ClientId);
  EXPECT_EQ(v->ClientSecret, c.want.ClientSecret);
  EXPECT_EQ(v->ClientSecretCmd, c.want.ClientSecretCmd);
  EXPECT_EQ(v->Port, c.want.Port);
}

// The port is kept as text, so 8888 and "8888" in the file load alike. A variable that is set wins
// even when empty: CLIENT_SECRET="" clears the file's secret. The row names become test names, for
// which GoogleTest wants letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigLoad,
    ::testing::Values(
        LoadCase{"NumberPort", "client_id: abc\nclient_secret: s\nport: 8888\n", {}, {"abc", "s", "", "8888"}},
        LoadCase{"TextPort", "port: \"8888\"\n", {}, {"", "", "", "8888"}},
        LoadCase{"EnvOverridesFile", "port: 8888\nclient_id: file\n", {{"PORT", "9999"}}, {"file", "", "", "9999"}},
        LoadCase{"EmptyEnvEmptiesSecret", "client_secret: s\n", {{"CLIENT_SECRET", ""}}, {"", "", "", ""}},
        LoadCase{"UnknownKeysIgnored", "other: 1\nclient_id: id\n", {}, {"id", "", "", ""}},
        LoadCase{"NoFileEnvOnly", "", {{"CLIENT_ID", "e"}, {"CLIENT_SECRET_CMD", "x y"}}, {"e", "", "x y", ""}}),
    [](const ::testing::TestParamInfo<LoadCase>& p) { return p.param.name; });

// Every message opens with the same prefix, followed by the cause. A file with only a comment
// holds no document and fails like an empty one.
TEST(ConfigLoadErrors, EmptyMalformedAndWrongShapeFiles) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF"},
      {"# only a comment\n", "EOF"},
      {"client_id: [unclosed\n", "yaml-cpp"},
      {"- a\n- b\n", "mapping"},
      {"client_id: {a: 1}\n", "client_id"},
  };
  for (const auto& [yaml, needle] : cases) {
    testing::TempDir dir;
    dir.Write("client.yml", yaml);
    auto v = LoadValues(dir.path() + "/client.yml", FakeEnv({}));
    ASSERT_FALSE(v.ok()) << yaml;
    EXPECT_EQ(v.error().message().rfind("load config: load files: ", 0), 0u) << v.error().message();
    EXPECT_NE(v.error().message().find(needle), std::string::npos) << v.error().message();
  }
}

TEST(ConfigSecretCommand, RunsFirstWordWithTheOthersAsArgumentsAndTrims) {
  Values v;
  v.ClientSecret = "from-file";
  EXPECT_EQ(ResolveSecret(v).value(), "from-file");
  EXPECT_TRUE(HasSecret(v));

  // Runs of spaces separate words but make no empty arguments. printf turns its \n into a newline,
  // which is then trimmed off. The command also wins over ClientSecret, which is still set.
  v.ClientSecretCmd = "printf  %s\\n   s3cret";
  EXPECT_EQ(ResolveSecret(v).value(), "s3cret");

  // Success without output is an empty secret, not an error and not a return to from-file.
  v.ClientSecretCmd = "true";
  EXPECT_EQ(ResolveSecret(v).value(), "");

  // A non-zero exit, an unknown program and a blank command are all errors; none of them falls
  // back to ClientSecret.
  v.ClientSecretCmd = "false";
  EXPECT_FALSE(ResolveSecret(v).ok());
  v.ClientSecretCmd = "melko-no-such-program arg";
  EXPECT_FALSE(ResolveSecret(v).ok());
  v.ClientSecretCmd = "   ";
  EXPECT_FALSE(ResolveSecret(v).ok());

  v = {};
  EXPECT_FALSE(HasSecret(v));
  v.ClientSecretCmd = "pass show spotify";
  EXPECT_TRUE(HasSecret(v)) << "configured, without running it";
}

TEST(ConfigSecretCommand, AFailureShowsItsErrorOutputEscapedAndCut) {
  testing::TempDir dir;
  // Writes an escape sequence and line breaks to standard error, then 2000 letters e, and exits
  // with 2, so one message exercises both the escaping and the cut.
  dir.Write("fail.sh",
            "printf 'gpg: decryption failed\\033[2J\\nsecond line\\n' >&2\nhead -c 2000 /dev/zero | tr '\\0' e "
            ">&2\nexit 2\n");
  Values v;
  v.ClientSecretCmd = "sh " + dir.path() + "/fail.sh";
  auto secret = ResolveSecret(v);
  ASSERT_FALSE(secret.ok());
  const std::string& text = secret.error().message();
  EXPECT_EQ(text.rfind("client_secret_cmd: exit status 2: gpg: decryption failed\\x1b[2J\\nsecond line\\neee", 0), 0u)
      << text;
  EXPECT_EQ(text.find('\033'), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_LT(text.size(), 400u) << "cut to a few hundred bytes";
  EXPECT_EQ(text.substr(text.size() - 3), "...");
}

}  // namespace
}  // namespace melko::config
