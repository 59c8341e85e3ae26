#include <map>

#include <gtest/gtest.h>

#include "config/values.hpp"
#include "support/melko_process.hpp"

namespace melko::config {
namespace {

Environment FakeEnv(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ConfigDir, FollowsXdgThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string dir;
  };
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config"},
      {{{"HOME", "/h"}}, "/h/.config"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UserConfigDir(FakeEnv(c.env)), c.dir);
  EXPECT_EQ(MelkoPath("/x", "client.yml"), "/x/melko/client.yml");
  EXPECT_EQ(MelkoPath("", "client.yml"), "melko/client.yml");
}

struct LoadCase {
  std::string name;
  std::string yaml;  // empty: no file
  std::map<std::string, std::string> env;
  Values want;
};

class ConfigLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ConfigLoad, FileThenEnvironment) {
  const auto& c = GetParam();
  testing::TempDir dir;
  const std::string path = dir.path() + "/client.yml";
  if (!c.yaml.empty()) dir.Write("client.yml", c.yaml);
  auto v = LoadValues(path, FakeEnv(c.env));
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(v->ClientId, c.want.ClientId);
  EXPECT_EQ(v->ClientSecret, c.want.ClientSecret);
  EXPECT_EQ(v->ClientSecretCmd, c.want.ClientSecretCmd);
  EXPECT_EQ(v->Port, c.want.Port);
}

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
  v.ClientSecretCmd = "printf  %s\\n   s3cret";
  ASSERT_TRUE(ApplySecretCommand(v).ok());
  EXPECT_EQ(v.ClientSecret, "s3cret");

  v.ClientSecretCmd = "true";
  ASSERT_TRUE(ApplySecretCommand(v).ok());
  EXPECT_EQ(v.ClientSecret, "");

  v.ClientSecretCmd = "false";
  EXPECT_FALSE(ApplySecretCommand(v).ok());
  v.ClientSecretCmd = "melko-no-such-program arg";
  EXPECT_FALSE(ApplySecretCommand(v).ok());
  v.ClientSecretCmd = "   ";
  EXPECT_FALSE(ApplySecretCommand(v).ok());
}

}  // namespace
}  // namespace melko::config
