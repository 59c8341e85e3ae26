// What the status tests share: worlds to play in, answers to serve, and counting requests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/emulator.hpp"
#include "support/emulated_account.hpp"

namespace melko::status_test {

using testing::EmulatedAccount;

inline const emulator::CatalogueTrack& CatalogueTrackAt(std::size_t index) {
  return emulator::Catalogue::Standard().tracks().at(index);
}
inline std::string FirstArtistOf(const emulator::CatalogueTrack& track) {
  return emulator::Catalogue::Standard().FindArtist(track.artist_ids.at(0))->name;
}
inline std::string TrackLink(const std::string& id) { return "https://open.spotify.com/track/" + id; }

// One active device playing (or paused on) the first track of the first album, in that
// album's context, or the first two catalogue tracks without a context.
inline emulator::WorldSetup Playing(bool is_playing = true, bool in_album = true) {
  emulator::WorldSetup s;
  emulator::DeviceSetup d;
  d.id = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
  d.name = "Kitchen";
  d.is_active = true;
  s.devices = std::vector<emulator::DeviceSetup>{d};
  emulator::PlaybackSetup p;
  if (in_album) {
    p.context_uri = "spotify:album:" + emulator::Catalogue::Standard().albums()[0].id;
  } else {
    p.uris = {"spotify:track:" + CatalogueTrackAt(0).id, "spotify:track:" + CatalogueTrackAt(1).id};
  }
  p.is_playing = is_playing;
  s.playback = p;
  return s;
}

// The catalogue track that Playing() plays.
inline const emulator::CatalogueTrack& PlayedTrack(bool in_album = true) {
  if (!in_album) return CatalogueTrackAt(0);
  const auto& album = emulator::Catalogue::Standard().albums()[0];
  return *emulator::Catalogue::Standard().FindTrack(album.track_ids.at(0));
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
inline std::string Fixture(const std::string& name) {
  return ReadText(std::string(MELKO_FIXTURES_DIR) + "/spotify/" + name);
}
inline nlohmann::json FixtureJson(const std::string& name) { return nlohmann::json::parse(Fixture(name)); }

// The next request for `path` (under /v1/) is answered 200 with `body` instead of the world.
inline void ServeOnce(EmulatedAccount& account, const std::string& path, const std::string& body) {
  emulator::Fault answer;
  answer.status = 200;
  answer.body = body;
  account.emu().AddFault("GET", "/v1/" + path, answer);
}
// The next request for `path` fails with `status` and the Web API error `message`.
inline void FailOnce(EmulatedAccount& account, const std::string& path, int status, const std::string& message) {
  emulator::Fault failure;
  failure.status = status;
  failure.body = nlohmann::json{{"error", {{"status", status}, {"message", message}}}}.dump();
  account.emu().AddFault("GET", "/v1/" + path, failure);
}

// How many Web API requests were "GET /<path>".
inline int Gets(const EmulatedAccount& account, const std::string& path) {
  int n = 0;
  for (const auto& call : account.ApiCalls()) n += call == "GET /" + path ? 1 : 0;
  return n;
}

inline std::string CacheFile(const EmulatedAccount& account) { return account.home().TmpDir() + "/melko.cache"; }

}  // namespace melko::status_test
