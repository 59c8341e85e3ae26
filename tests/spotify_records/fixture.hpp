// Loading the Spotify sample answers under tests/fixtures/spotify.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "spotify/records/decode.hpp"

namespace melko::spotify::testing {

inline std::string FixturePath(const std::string& name) { return std::string(MELKO_FIXTURES_DIR) + "/spotify/" + name; }

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Decodes a fixture that must decode; a failure is reported and a default record returned.
template <class T>
T DecodeFixture(const std::string& name) {
  Result<T> decoded = DecodeText<T>(ReadFixture(name));
  if (!decoded.ok()) {
    ADD_FAILURE() << name << ": " << decoded.error().message();
    return T{};
  }
  return std::move(decoded).value();
}

}  // namespace melko::spotify::testing
