#include "emulator_client.hpp"

namespace melko::emulator::testing {

std::string Answer::Header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

std::string Answer::Message() const {
  // An error given as a plain string rather than an object also yields "".
  if (!json.is_object() || !json.contains("error") || !json["error"].is_object()) return "";
  return json["error"].value("message", "");
}

Http::Http(int port) : client_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
  client_->set_keep_alive(true);
  client_->set_tcp_nodelay(true);
  client_->set_read_timeout(10, 0);
}

httplib::Headers Http::HeadersFor() const {
  httplib::Headers h;
  if (!token_.empty()) h.emplace("Authorization", "Bearer " + token_);
  for (const auto& [k, v] : extra_) {
    // httplib::Headers is a multimap, so without the erase an extra Authorization would be sent
    // beside the bearer token instead of replacing it.
    h.erase(k);
    h.emplace(k, v);
  }
  return h;
}

static Answer Convert(const httplib::Result& res) {
  Answer a;
  if (!res) return a;
  a.sent = true;
  a.status = res->status;
  a.body = res->body;
  a.headers = res->headers;
  // With exceptions off, an empty or non-JSON body gives a discarded value, which the next line
  // turns into null.
  a.json = nlohmann::json::parse(a.body, nullptr, false);
  if (a.json.is_discarded()) a.json = nullptr;
  return a;
}

Answer Http::Get(const std::string& target) { return Convert(client_->Get(target.c_str(), HeadersFor())); }

Answer Http::Send(const std::string& method, const std::string& target, const std::string& body,
                  const std::string& content_type) {
  const auto h = HeadersFor();
  if (method == "PUT") return Convert(client_->Put(target.c_str(), h, body, content_type.c_str()));
  if (method == "POST") return Convert(client_->Post(target.c_str(), h, body, content_type.c_str()));
  if (method == "DELETE") return Convert(client_->Delete(target.c_str(), h, body, content_type.c_str()));
  if (method == "GET") return Get(target);
  ADD_FAILURE() << "unsupported method " << method;
  return {};
}

Answer Http::PostForm(const std::string& target, const std::string& form) {
  return Convert(client_->Post(target.c_str(), HeadersFor(), form, "application/x-www-form-urlencoded"));
}

void EmulatorFixture::Boot(Profile profile, Options options) {
  options.profile = profile;
  http_.reset();  // a kept-alive connection would hold the old server's worker
  emulator_.reset();
  emulator_ = std::make_unique<Emulator>(std::move(options));
  const auto started = emulator_->Start();
  ASSERT_TRUE(started.ok()) << started.error().message();
  http_ = std::make_unique<Http>(emulator_->Port());
  http_->SetToken(emulator_->IssueTokens().access_token);
}

Answer EmulatorFixture::Call(const std::string& method, const std::string& path, const nlohmann::json& body) {
  // A null body is sent as no bytes at all, not as the JSON text "null".
  return http_->Send(method, "/v1/" + path, body.is_null() ? std::string() : body.dump());
}

std::string TrackUri(const Emulator& e, std::size_t index) {
  return "spotify:track:" + e.catalogue().tracks().at(index).id;
}

}  // namespace melko::emulator::testing
