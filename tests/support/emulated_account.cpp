/*
 * Runs an emulator inside the test process and sets up a temporary melko home whose config and
 * token files match it. Tests then drive melko in two ways against the same home and emulator:
 * through the commands object in this process, or by running the built executable with MelkoEnv.
 * The emulator has to be started before the token is issued, and both files exist before either
 * way is used. The emulator's request log afterwards shows which Web API calls were made.
 */
#include "support/emulated_account.hpp"

#include "auth/token.hpp"
#include "base/files.hpp"
#include "config/values.hpp"
#include "spotify/transport.hpp"

namespace melko::testing {

EmulatedAccount::EmulatedAccount(emulator::Options options)
    : emulator_(std::make_unique<emulator::Emulator>(std::move(options))), ctx_(gctx::NewContext()) {
  // Throwing here leaves the destructor unrun, but the members built so far are still destroyed.
  if (auto started = emulator_->Start(); !started) throw std::runtime_error(started.error().message());
  WriteConfig();
  WriteToken();
}

EmulatedAccount::~EmulatedAccount() {
  // The commands object goes first, while the emulator it was pointed at is still running.
  commands_.reset();
  // A connection kept alive would hold the emulator's worker until its keep-alive timeout.
  spotify::CloseIdleConnections();
  emulator_->Stop();
}

// The port is the one for the login callback, not the port the emulator listens on.
void EmulatedAccount::WriteConfig(int port) const {
  const auto& o = emulator_->options();
  home_.WriteConfig("client_id: " + o.client_id + "\nclient_secret: " + o.client_secret +
                    "\nport: " + std::to_string(port) + "\n");
}

// Each call issues a new token pair and replaces auth.json. The same lifetime goes to the emulator
// and into the file, so both sides agree on the expiry: with the default 3600 seconds, one hour
// from now.
void EmulatedAccount::WriteToken(std::chrono::seconds lifetime) const {
  const auto tokens = emulator_->IssueTokens(lifetime);
  auth::Token token{tokens.access_token, "Bearer", tokens.refresh_token,
                    RealClock().Now().Plus(std::chrono::duration_cast<std::chrono::nanoseconds>(lifetime))};
  auto text = auth::EncodeTokenFile(token);
  home_.dir().Write("config/melko/auth.json", *text);
}

// Built on the first call and then reused until NewProcess drops it, so file changes made by a
// test in between call for NewProcess first.
commands::Commands& EmulatedAccount::commands() {
  if (!commands_) {
    const auto& o = emulator_->options();
    // These values are shared by the whole process, so they are set again for each new commands
    // object in case another account changed them.
    config::ProcessValues() = {o.client_id, o.client_secret, "", std::to_string(kTestCallbackPort)};
    commands::Settings settings{
        .config_dir = home_.ConfigDir(),
        .tmp_dir = home_.TmpDir(),
        .cover_dir = home_.root() + "/.cache/melko/covers",
        .api_base = emulator_->ApiUrl(),
        .accounts_base = emulator_->AccountsUrl(),
        .open_browser = nullptr,
        .clock = std::make_shared<SystemClock>(),
        .random = std::make_shared<SystemRandom>(1),
    };
    // A fatal error is thrown as FatalExit, so the test process survives it and can check the code
    // and message.
    commands_ = std::make_unique<commands::Commands>(
        ctx_, out_, [](int code, const std::string& message) -> void { throw FatalExit(code, message); },
        std::move(settings));
  }
  return *commands_;
}

std::map<std::string, std::string> EmulatedAccount::MelkoEnv() const {
  auto env = home_.Environment();
  env["MELKO_API_URL"] = emulator_->ApiUrl();
  env["MELKO_ACCOUNTS_URL"] = emulator_->AccountsUrl();
  return env;
}

ProcessResult EmulatedAccount::RunMelko(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{MELKO_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, MelkoEnv());
}

std::vector<emulator::LoggedRequest> EmulatedAccount::ApiRequests() const {
  std::vector<emulator::LoggedRequest> out;
  for (auto& r : emulator_->Requests()) {
    // rfind with start 0 can match only at the very beginning, so this is a prefix test.
    if (r.path.rfind("/v1/", 0) == 0) out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::string> EmulatedAccount::ApiCalls() const {
  std::vector<std::string> calls;
  // Cutting three characters drops "/v1" and keeps the slash: GET on /v1/me/player becomes "GET
  // /me/player". ApiRequests lets through only paths that start with "/v1/", so the cut stays in
  // range.
  for (const auto& r : ApiRequests()) calls.push_back(r.method + " " + r.path.substr(3));
  return calls;
}

}  // namespace melko::testing
