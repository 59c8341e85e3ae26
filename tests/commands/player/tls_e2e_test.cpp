// The built melko over HTTPS: the emulator serves a certificate from a test authority, and
// melko trusts it only through the trust store it is given.
#include <gtest/gtest.h>

#include "support/emulated_account.hpp"
#include "support/test_authority.hpp"

namespace melko {
namespace {

using testing::EmulatedAccount;
using testing::TestAuthority;

emulator::Options ServingTls(const TestAuthority& authority) {
  emulator::Options o;
  o.tls_certificate = authority.CertificateFile();
  o.tls_key = authority.KeyFile();
  o.seed = "demo";
  return o;
}

// The base of the three tests below: an emulator serving HTTPS for a fresh test authority, with
// one active device for `next` to act on. Each test then differs only in the trust variable it
// hands to Run.
class OverTls : public ::testing::Test {
 protected:
  OverTls() : account_(ServingTls(authority_)) {
    emulator::WorldSetup s;
    emulator::DeviceSetup d;
    d.name = "Kitchen";
    d.is_active = true;
    s.devices = std::vector<emulator::DeviceSetup>{d};
    EXPECT_TRUE(account_.emu().Apply(s).ok());
  }

  // Starts from the account's own environment and sets one variable on top, replacing an entry of
  // the same name, so a test states just the trust store it is about.
  testing::ProcessResult Run(const std::vector<std::string>& args, const std::string& name, const std::string& value) {
    auto env = account_.MelkoEnv();
    env[name] = value;
    std::vector<std::string> argv{MELKO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunProcess(argv, env);
  }

  // Declared before account_ because members are built in declaration order: the account's
  // constructor argument reads the certificate and key paths from an authority that must already
  // exist.
  TestAuthority authority_;
  EmulatedAccount account_;
};

TEST_F(OverTls, ACommandTrustsTheHashedFolderItIsGivenAndUsesOneConnection) {
  // rfind with position 0 is a prefix test. Without it the test could pass over plain HTTP and
  // prove nothing about trust.
  ASSERT_EQ(account_.emu().BaseUrl().rfind("https://", 0), 0u);
  // Connections opened before the run are subtracted below, so that only those of melko itself are
  // counted.
  const int before = account_.emu().ConnectionsOpened();
  const auto run = Run({"next"}, "SSL_CERT_DIR", authority_.TrustDir());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto calls = account_.ApiCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "POST /me/player/next");
  EXPECT_EQ(account_.emu().ConnectionsOpened() - before, 1) << "every request of the run on one connection";
}

TEST_F(OverTls, ABundleFileWorksToo) {
  const auto run = Run({"next"}, "SSL_CERT_FILE", authority_.AuthorityFile());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_FALSE(account_.ApiCalls().empty());
  EXPECT_EQ(account_.ApiCalls().back(), "POST /me/player/next");
}

TEST_F(OverTls, AnUnknownAuthorityIsRefused) {
  // A folder that exists but holds no authority, so the failure comes from verification and not
  // from a missing path.
  testing::TempDir empty;
  const auto run = Run({"next"}, "SSL_CERT_DIR", empty.path());
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.err.find("certificate"), std::string::npos) << run.err;
  EXPECT_TRUE(account_.ApiCalls().empty()) << "nothing is sent to an unverified peer";
}

}  // namespace
}  // namespace melko
