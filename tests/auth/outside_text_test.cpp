// Text from outside reaches the user's terminal only escaped: what a web page sends to the
// login callback (whose query values are never shown, apart from the refusal's reason), and
// the accounts service's error texts.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "support/emulated_account.hpp"
#include "support/melko_process.hpp"

namespace melko {
namespace {

using melko::testing::FreePort;

TEST(AuthCallbackEscape, EscapeSequencesSentToTheCallbackComeOutEscaped) {
  const int port = FreePort();
  emulator::Options o;
  // The emulator gets this redirect address at construction, so the port is picked first and the
  // same one goes into client.yml below.
  o.redirect_uris = {"http://127.0.0.1:" + std::to_string(port) + "/callback"};
  testing::EmulatedAccount account(o);
  // With no stored token, `login` has to go through the browser and the callback.
  std::filesystem::remove(account.home().MelkoDir() + "/auth.json");
  account.WriteConfig(port);
  const std::string bin = account.home().root() + "/bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(MELKO_SOURCE_DIR "/tests/auth/hostile-xdg-open", bin + "/xdg-open");
  auto env = account.MelkoEnv();
  // The folder goes first in PATH so that its xdg-open is found before a real one.
  env["PATH"] = bin + ":" + env["PATH"];
  env["FAKE_BROWSER_OUT"] = account.home().root() + "/browser";

  auto r = testing::RunProcess({MELKO_BINARY, "login"}, env);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(account.home().dir().Read("browser"), "Couldn't get token\n");
  // The doubled backslash makes the expected text four visible characters, \x1b, where the raw
  // escape is a single byte.
  EXPECT_NE(r.err.find("Got request for: /favicon\\x1b]0;owned\\x07.ico\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("spotify: auth failed - \\x1b[2J\\x1b]0;owned\\x07denied\n"), std::string::npos) << r.err;
  // Finding the escaped form does not rule out a raw copy elsewhere, so both streams are searched
  // for the bytes themselves.
  for (const std::string* stream : {&r.out, &r.err}) {
    EXPECT_EQ(stream->find('\x1b'), std::string::npos) << *stream;
    EXPECT_EQ(stream->find('\x07'), std::string::npos) << *stream;
    EXPECT_EQ(stream->find("SECRET-CODE"), std::string::npos) << "a query value was logged: " << *stream;
  }
}

TEST(AuthOutsideText, TheAccountsServiceErrorTextComesOutEscaped) {
  testing::EmulatedAccount account;
  account.WriteToken(std::chrono::seconds(-60));
  emulator::Fault refusal;
  refusal.status = 400;
  refusal.body =
      R"({"error":"invalid_grant\u001b[2J","error_description":"Refresh token revoked\u001b]0;owned\u0007"})";
  // The refusal is set for ten requests, so a repeated refresh meets it too.
  account.emu().AddFault("POST", "/api/token", refusal, 10);
  auto r = account.RunMelko({"devices"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("invalid_grant\\x1b[2J (Refresh token revoked\\x1b]0;owned\\x07)"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

}  // namespace
}  // namespace melko
