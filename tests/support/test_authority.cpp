/*
 * Builds a short-lived certificate setup in a temporary folder by running command-line tools one
 * after another. The authority comes first, then the server's key and signing request, the signed
 * certificate and the hashed trust folder. Later steps read files that earlier ones wrote, so the
 * order matters and the first failure throws.
 */
#include "support/test_authority.hpp"

#include <stdexcept>

namespace melko::testing {

TestAuthority::TestAuthority() {
  const std::string d = dir_.path();
  // Read through -extfile at signing; a client connecting by address checks the IP entry.
  dir_.Write("server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  const std::vector<std::vector<std::string>> steps = {
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       d + "/authority.key", "-out", d + "/authority.pem", "-days", "2", "-subj", "/CN=melko test authority"},
      {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       d + "/server.key", "-out", d + "/server.csr", "-subj", "/CN=127.0.0.1"},
      {"openssl", "x509", "-req", "-in", d + "/server.csr", "-CA", d + "/authority.pem", "-CAkey", d + "/authority.key",
       "-CAcreateserial", "-out", d + "/server.pem", "-days", "2", "-extfile", d + "/server.ext"},
      {"mkdir", d + "/trust"},
      {"cp", d + "/authority.pem", d + "/trust/authority.pem"},
      {"openssl", "rehash", d + "/trust"},
  };
  for (const auto& argv : steps) {
    // PATH is the whole environment, so a caller's OPENSSL_CONF cannot change the outcome.
    const auto run = RunProcess(argv, {{"PATH", "/usr/bin:/bin"}});
    if (run.exit_code != 0) throw std::runtime_error("test authority: " + argv[0] + " " + argv[1] + ": " + run.err);
  }
}

}  // namespace melko::testing
