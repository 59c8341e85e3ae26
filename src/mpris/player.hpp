// What the desktop bridge needs from melko: the state to publish and the controls to run.
// Plain values only, no Spotify or D-Bus types, so the D-Bus side knows nothing of Spotify.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace melko::mpris {

// The player as MPRIS shows it.
struct PlayerState {
  bool has_item = false;  // false: nothing is loaded
  bool is_playing = false;
  std::string id;    // the item's Spotify id, "" when unknown
  std::string kind;  // "track" or "episode"
  std::string title;
  std::vector<std::string> artists;
  std::string album;
  std::string url;      // the open link
  std::string art_url;  // the cover image
  std::int64_t length_us = 0;
  std::int64_t position_us = 0;  // at the moment the state was handed over
  double volume = 0;             // 0.0 to 1.0
  bool shuffle = false;
  std::string repeat;  // off, track or context

  bool operator==(const PlayerState&) const = default;
};

// What the desktop notification of a newly playing item says.
struct Notice {
  std::string summary;     // the title
  std::string body;        // plain text: artists and album, or the chosen format
  std::string image_path;  // the cover's file, "" for none
};

// melko's side. Every call may block on a Web API request; none is made concurrently with
// another. A failed call returns false and fills `error`.
class Player {
 public:
  virtual ~Player() = default;
  // The current state; `fresh` asks Spotify even when the shared state is still valid.
  virtual bool Poll(bool fresh, PlayerState& out, std::string& error) = 0;
  virtual bool Play(std::string& error) = 0;
  virtual bool Pause(std::string& error) = 0;
  virtual bool PlayPause(std::string& error) = 0;
  virtual bool Next(std::string& error) = 0;
  virtual bool Previous(std::string& error) = 0;
  virtual bool SetPosition(std::int64_t position_us, std::string& error) = 0;
  virtual bool SetVolume(double volume, std::string& error) = 0;
  virtual bool SetShuffle(bool on, std::string& error) = 0;
  virtual bool SetRepeat(const std::string& mode, std::string& error) = 0;
  virtual bool OpenUri(const std::string& uri, std::string& error) = 0;
  // The notification for `state`, an item that has just started (may fetch its cover).
  virtual Notice NoticeFor(const PlayerState& state) = 0;
  // A line for the log (standard error).
  virtual void Log(const std::string& message) = 0;
};

// How the bridge runs.
struct RunOptions {
  const char* bus_name = "org.mpris.MediaPlayer2.melko";
  std::int64_t poll_interval_ms = 5000;
  // A desktop notification (org.freedesktop.Notifications) each time another item plays.
  bool notify = false;
};

// Serves the bridge: owns the bus name, serves until SIGTERM or SIGINT and returns 0, or
// returns 1 with `error` filled (no session bus, name taken, bus lost, no helper).
//
// Each executable has its own definition. The helper melko-mpris, the only program that links
// libsdbus-c++ and so the shared libstdc++, runs the D-Bus service (service.cpp). melko links
// libstdc++ statically, for a fast start, and must never load a library that uses another
// copy; it hands the process over to the helper (handover.cpp), started with `helper_args`.
int Serve(Player& player, const RunOptions& options, const std::vector<std::string>& helper_args, std::string& error);

// Whether Serve runs the bridge in this process (the helper), rather than handing it over.
bool ServesInProcess();

}  // namespace melko::mpris
