// A certificate authority made for one test with openssl: a certificate for 127.0.0.1 that it
// signed (for the emulator's HTTPS) and a hashed trust folder holding only the authority.
#pragma once

#include <string>

#include "support/melko_process.hpp"

namespace melko::testing {

class TestAuthority {
 public:
  TestAuthority();  // throws std::runtime_error when openssl fails

  std::string CertificateFile() const { return dir_.path() + "/server.pem"; }
  std::string KeyFile() const { return dir_.path() + "/server.key"; }
  std::string AuthorityFile() const { return dir_.path() + "/authority.pem"; }
  // A folder as `openssl rehash` lays it out, for SSL_CERT_DIR.
  std::string TrustDir() const { return dir_.path() + "/trust"; }

 private:
  TempDir dir_;
};

}  // namespace melko::testing
