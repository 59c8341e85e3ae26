// auth.json as anything may have left it: decoded to a token or an error; a decoded token
// encodes again and decodes to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "auth/token.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto token = melko::auth::DecodeTokenFile(text);
  if (!token) return 0;
  auto encoded = melko::auth::EncodeTokenFile(*token);
  if (!encoded) return 0;
  auto again = melko::auth::DecodeTokenFile(*encoded);
  if (!again || again->access_token != token->access_token || again->refresh_token != token->refresh_token ||
      !(again->expiry == token->expiry)) {
    std::abort();  // what melko writes it must read back
  }
  return 0;
}
