// A small HTTP client for the emulator's tests, and a fixture that runs one emulator.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "emulator/emulator.hpp"

namespace melko::emulator::testing {

struct Answer {
  bool sent = false;  // false when the connection failed or closed without an answer
  int status = 0;
  std::string body;
  httplib::Headers headers;
  // The body parsed; null when empty or not JSON. Mutable so that json["missing"] on a const
  // Answer reads as null instead of undefined behaviour.
  mutable nlohmann::json json;

  std::string Header(const std::string& name) const;
  // The Web API error message, or "" when the body is no error object.
  std::string Message() const;
};

class Http {
 public:
  explicit Http(int port);
  void SetToken(std::string token) { token_ = std::move(token); }
  void SetHeader(const std::string& name, const std::string& value) { extra_[name] = value; }
  void ClearHeaders() { extra_.clear(); }

  // `target` is the path with its query ("/v1/me/player?market=US").
  Answer Get(const std::string& target);
  Answer Send(const std::string& method, const std::string& target, const std::string& body = "",
              const std::string& content_type = "application/json");
  Answer SendJson(const std::string& method, const std::string& target, const nlohmann::json& body) {
    return Send(method, target, body.dump());
  }
  // Form-encoded POST (the accounts service).
  Answer PostForm(const std::string& target, const std::string& form);

 private:
  httplib::Headers HeadersFor() const;
  std::unique_ptr<httplib::Client> client_;
  std::string token_;
  std::map<std::string, std::string> extra_;
};

// One started emulator with a client holding a fresh token.
class EmulatorFixture : public ::testing::Test {
 protected:
  // Call from SetUp (or the test) with the profile the test runs against.
  void Boot(Profile profile, Options options = {});
  Emulator& emu() { return *emulator_; }
  Http& api() { return *http_; }
  // Shorthands for the Web API below /v1/.
  Answer Get(const std::string& path) { return http_->Get("/v1/" + path); }
  Answer Put(const std::string& path, const nlohmann::json& body = nullptr) { return Call("PUT", path, body); }
  Answer Post(const std::string& path, const nlohmann::json& body = nullptr) { return Call("POST", path, body); }
  Answer Delete(const std::string& path, const nlohmann::json& body = nullptr) { return Call("DELETE", path, body); }
  Answer Call(const std::string& method, const std::string& path, const nlohmann::json& body);

  std::unique_ptr<Emulator> emulator_;
  std::unique_ptr<Http> http_;
};

// The catalogue's track at `index`, as a URI.
std::string TrackUri(const Emulator& e, std::size_t index);

}  // namespace melko::emulator::testing
