// The MPRIS service on the session bus: the root and Player interfaces of
// org.mpris.MediaPlayer2 over melko's Player. Linked only into the helper melko-mpris, so no
// other command pays for libsdbus-c++ and libsystemd.
#include <pthread.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "mpris/player.hpp"

namespace melko::mpris {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kErrorName = "org.mpris.MediaPlayer2.melko.Error";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
// The call blocks the polling thread, so this also bounds how long a silent notification service
// can hold up the next poll.
constexpr auto kNotifyTimeout = std::chrono::seconds(5);
// A position that differs this much from the one the clock predicts was a seek elsewhere.
constexpr std::int64_t kSeekedSlackUs = 3'000'000;

using Clock = std::chrono::steady_clock;
using Metadata = std::map<std::string, sdbus::Variant>;

// An object path element may hold only [A-Za-z0-9_].
std::string PathElement(const std::string& text) {
  // Turns "a:b-1" into "a_b_1". An empty text becomes "_", because a path element may not be
  // empty.
  std::string out;
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return out.empty() ? "_" : out;
}

// The D-Bus path that identifies an item: kind "track" and id "abc" give /org/melko/track/abc. An
// item without an id gets the same path as no item at all, which is why Publish compares has_item
// as well.
std::string TrackId(const PlayerState& s) {
  if (!s.has_item || s.id.empty()) return kNoTrack;
  return "/org/melko/" + PathElement(s.kind.empty() ? "track" : s.kind) + "/" + PathElement(s.id);
}

// Any other value, the empty one included, counts as no repeat. The LoopStatus setter holds the
// reverse mapping, and the two must agree.
std::string LoopStatus(const std::string& repeat) {
  if (repeat == "track") return "Track";
  if (repeat == "context") return "Playlist";
  return "None";
}

std::string PlaybackStatus(const PlayerState& s) {
  if (!s.has_item) return "Stopped";
  return s.is_playing ? "Playing" : "Paused";
}

// The state and when it arrived, so that the position moves on by the clock.
struct Snapshot {
  PlayerState state;
  Clock::time_point at = Clock::now();

  // The position for this moment: 60 s stored 5 s ago gives 65 s while playing and stays 60 s when
  // paused. It stops at the item's length, unless the length is 0 and so sets no bound.
  std::int64_t PositionNow() const {
    if (!state.has_item || !state.is_playing) return state.position_us;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - at).count();
    const std::int64_t moved = state.position_us + elapsed;
    return state.length_us > 0 ? std::min(moved, state.length_us) : moved;
  }
};

// Publishes the player on the bus from two threads. The polling thread runs PollLoop, which stores
// each state and signals the differences; the connection's event loop runs the methods and setters
// registered below. They meet in `snapshot_` and the flags under `mu_`: getters answer from the
// snapshot without asking the player, and a control sets `poll_now_` to make the poller fetch the
// result. Until the first successful poll the getters show an empty, stopped player.
class Service {
 public:
  Service(Player& player, const RunOptions& options, sdbus::IConnection& connection)
      : player_(player), interval_(std::chrono::milliseconds(options.poll_interval_ms)) {
    // Over the same connection: the notification service sees the player's own bus name.
    if (options.notify) notifications_ = sdbus::createProxy(connection, kNotifications, kNotificationsPath);
    object_ = sdbus::createObject(connection, kObjectPath);
    RegisterRoot();
    RegisterPlayer();
    object_->finishRegistration();
  }

  // Polls until Stop: every interval, and at once after a control.
  void PollLoop() {
    // Only a poll that follows a control asks for fresh state; the first one and those on the
    // interval accept the shared state.
    bool fresh = false;
    for (;;) {
      PlayerState state;
      std::string error;
      // Called without the lock, since it may block on a request and the getters must keep
      // answering meanwhile.
      const bool ok = player_.Poll(fresh, state, error);
      if (ok) {
        Publish(state);
      } else {
        player_.Log("mpris: cannot get the playback state: " + error);
      }
      std::unique_lock lock(mu_);
      // The flags are tested before sleeping, so a control or Stop that came during the poll above
      // is not missed and ends the wait at once.
      wake_.wait_for(lock, interval_, [&] { return stop_ || poll_now_; });
      if (stop_) return;
      // Read and cleared under one lock: several controls before this point share one poll, and a
      // later one sets the flag again.
      fresh = poll_now_;
      poll_now_ = false;
    }
  }

  // Ends PollLoop at its next wait. A poll already under way runs to its end first, so joining the
  // thread may take that long.
  void Stop() {
    std::lock_guard lock(mu_);
    stop_ = true;
    wake_.notify_all();
  }

 private:
  // Returns a copy, so that a caller sees fields of one and the same state and holds no lock while
  // it works with them.
  Snapshot Current() const {
    std::lock_guard lock(mu_);
    return snapshot_;
  }

  void PollSoon() {
    std::lock_guard lock(mu_);
    poll_now_ = true;
    wake_.notify_all();
  }

  // Stores the new state and signals what changed. The state lock is never held while
  // emitting: sd-bus calls the getters from inside the emit.
  void Publish(const PlayerState& state) {
    Snapshot before;
    bool first = false;
    {
      std::lock_guard lock(mu_);
      // The old state is taken in the same locked step that replaces it, so a value written by
      // SeekTo or SetLocally is either compared here or applied on top of the new state.
      before = snapshot_;
      first = !published_;
      snapshot_ = Snapshot{state, Clock::now()};
      published_ = true;
    }
    const PlayerState& old = before.state;
    std::vector<std::string> changed;
    // The first publication counts as a new item, so its metadata goes out even when nothing is
    // loaded.
    const bool new_item = first || TrackId(old) != TrackId(state) || old.has_item != state.has_item;
    if (first || old.has_item != state.has_item || old.is_playing != state.is_playing) {
      changed.push_back("PlaybackStatus");
    }
    if (first || old.repeat != state.repeat) changed.push_back("LoopStatus");
    if (first || old.shuffle != state.shuffle) changed.push_back("Shuffle");
    if (first || old.volume != state.volume) changed.push_back("Volume");
    if (new_item || old.title != state.title || old.artists != state.artists || old.album != state.album ||
        old.length_us != state.length_us || old.art_url != state.art_url || old.url != state.url) {
      changed.push_back("Metadata");
    }
    if (first || old.has_item != state.has_item) {
      // These five properties all read has_item, so they change together. The list must match the
      // one in RegisterPlayer, or listeners would miss a change.
      for (const char* can : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"}) changed.push_back(can);
    }
    try {
      if (!changed.empty()) object_->emitPropertiesChangedSignal(kPlayer, changed);
      // A jump that the clock does not explain: a seek made elsewhere.
      if (!new_item && state.has_item && std::llabs(state.position_us - before.PositionNow()) > kSeekedSlackUs) {
        // With 60 s stored 5 s ago while playing, the clock predicts 65 s: a reported 66 s is
        // within the slack, while 90 s is 25 s off and is signalled. Our own seeks already moved
        // the snapshot, so they are not announced again here.
        EmitSeeked(state.position_us);
      }
    } catch (const sdbus::Error& e) {
      player_.Log("mpris: cannot signal the change: " + e.getMessage());
    }
    // What played at start is no change; every item after it is.
    if (notifications_ && !first && new_item && state.has_item) Notify(state);
  }

  // One notification per new item, each replacing the one before, so that they do not pile up.
  void Notify(const PlayerState& state) {
    // May fetch the cover, so it runs on the polling thread with no lock held.
    const Notice notice = player_.NoticeFor(state);
    std::map<std::string, sdbus::Variant> hints;
    if (!notice.image_path.empty()) hints["image-path"] = sdbus::Variant("file://" + notice.image_path);
    hints["desktop-entry"] = sdbus::Variant(std::string("melko"));
    try {
      std::uint32_t id = 0;
      notifications_->callMethod("Notify")
          .onInterface(kNotifications)
          .withTimeout(kNotifyTimeout)
          .withArguments(std::string("melko"), notice_id_, std::string("media-playback-start"), notice.summary,
                         notice.body, std::vector<std::string>{}, hints, std::int32_t{-1})
          .storeResultsTo(id);
      // Sent with the next call as the notification to replace. The initial 0 asks the service for
      // a new one.
      notice_id_ = id;
      // A success arms the log again, so a later failure is reported once more.
      notify_failed_ = false;
    } catch (const sdbus::Error& e) {
      // Said once: a desktop without a notification service is no fault of the bridge.
      if (!notify_failed_)
        player_.Log("mpris: cannot show a notification (" + e.getName() + ": " + e.getMessage() +
                    "); going on without");
      notify_failed_ = true;
    }
  }

  void EmitSeeked(std::int64_t position_us) {
    object_->emitSignal("Seeked").onInterface(kPlayer).withArguments(position_us);
  }

  // Runs a control; its failure goes back to the caller as a D-Bus error.
  template <class F>
  void Control(F&& control) {
    std::string error;
    const bool ok = control(error);
    // Asked for before the throw, so that the state is read again after a failed control too.
    PollSoon();
    // The throw also leaves the calling setter or SeekTo, so a value that was refused is not
    // stored or signalled.
    if (!ok) throw sdbus::Error(kErrorName, error);
  }

  // Moves to `position_us` in the current item and tells the listeners.
  void SeekTo(std::int64_t position_us) {
    Control([&](std::string& e) { return player_.SetPosition(position_us, e); });
    {
      std::lock_guard lock(mu_);
      // Position and time are set together: with the old time, PositionNow would add the playing
      // time since the last poll to the new position.
      snapshot_.state.position_us = position_us;
      snapshot_.at = Clock::now();
    }
    EmitSeeked(position_us);
  }

  void RegisterRoot() {
    // Does nothing, in keeping with CanRaise being false.
    object_->registerMethod("Raise").onInterface(kRoot).implementedAs([] {});
    // Goes through the signal that Run waits for, so the service is taken down by the main thread
    // and not from inside its own method call.
    object_->registerMethod("Quit").onInterface(kRoot).implementedAs([] { ::kill(::getpid(), SIGTERM); });
    object_->registerProperty("CanQuit").onInterface(kRoot).withGetter([] { return true; });
    object_->registerProperty("CanRaise").onInterface(kRoot).withGetter([] { return false; });
    object_->registerProperty("HasTrackList").onInterface(kRoot).withGetter([] { return false; });
    object_->registerProperty("Identity").onInterface(kRoot).withGetter([] { return std::string("melko"); });
    object_->registerProperty("SupportedUriSchemes").onInterface(kRoot).withGetter([] {
      return std::vector<std::string>{"spotify", "https"};
    });
    object_->registerProperty("SupportedMimeTypes").onInterface(kRoot).withGetter([] {
      return std::vector<std::string>{};
    });
  }

  void RegisterPlayer() {
    auto& o = *object_;
    o.registerMethod("Play").onInterface(kPlayer).implementedAs(
        [this] { Control([&](std::string& e) { return player_.Play(e); }); });
    o.registerMethod("Pause").onInterface(kPlayer).implementedAs(
        [this] { Control([&](std::string& e) { return player_.Pause(e); }); });
    // Player has no stop, so this pauses: the item stays loaded and the status becomes Paused, not
    // Stopped.
    o.registerMethod("Stop").onInterface(kPlayer).implementedAs(
        [this] { Control([&](std::string& e) { return player_.Pause(e); }); });
    o.registerMethod("PlayPause").onInterface(kPlayer).implementedAs([this] {
      Control([&](std::string& e) { return player_.PlayPause(e); });
    });
    o.registerMethod("Next").onInterface(kPlayer).implementedAs(
        [this] { Control([&](std::string& e) { return player_.Next(e); }); });
    o.registerMethod("Previous").onInterface(kPlayer).implementedAs([this] {
      Control([&](std::string& e) { return player_.Previous(e); });
    });
    o.registerMethod("Seek").onInterface(kPlayer).withInputParamNames("Offset").implementedAs(
        [this](std::int64_t offset_us) {
          // One snapshot serves the whole decision, so the position and the length belong to the
          // same item.
          const Snapshot now = Current();
          if (!now.state.has_item) return;
          // At 5 s an offset of -10 s gives 0 and not a negative position. At 195 s of a 200 s
          // item, +10 s gives 205 s and goes on to Next below.
          const std::int64_t target = std::max<std::int64_t>(0, now.PositionNow() + offset_us);
          // Past the end means the next track.
          if (now.state.length_us > 0 && target >= now.state.length_us) {
            Control([&](std::string& e) { return player_.Next(e); });
            return;
          }
          SeekTo(target);
        });
    o.registerMethod("SetPosition")
        .onInterface(kPlayer)
        .withInputParamNames("TrackId", "Position")
        .implementedAs([this](sdbus::ObjectPath track_id, std::int64_t position_us) {
          const Snapshot now = Current();
          // A position for another track, or outside this one, is ignored.
          if (!now.state.has_item || std::string(track_id) != TrackId(now.state)) return;
          // The exact end is accepted here, whereas Seek treats it as the next track. With a
          // length of 0 only negative positions are refused.
          if (position_us < 0 || (now.state.length_us > 0 && position_us > now.state.length_us)) return;
          SeekTo(position_us);
        });
    o.registerMethod("OpenUri").onInterface(kPlayer).withInputParamNames("Uri").implementedAs(
        [this](std::string uri) { Control([&](std::string& e) { return player_.OpenUri(uri, e); }); });
    o.registerSignal("Seeked").onInterface(kPlayer).withParameters<std::int64_t>("Position");

    o.registerProperty("PlaybackStatus").onInterface(kPlayer).withGetter([this] {
      return PlaybackStatus(Current().state);
    });
    o.registerProperty("LoopStatus")
        .onInterface(kPlayer)
        .withGetter([this] { return LoopStatus(Current().state.repeat); })
        .withSetter([this](const std::string& loop) {
          // Stays empty for an unknown value, which is then refused before any request is made.
          std::string mode;
          if (loop == "None") mode = "off";
          if (loop == "Track") mode = "track";
          if (loop == "Playlist") mode = "context";
          if (mode.empty()) throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "unknown LoopStatus " + loop);
          Control([&](std::string& e) { return player_.SetRepeat(mode, e); });
          SetLocally([&](PlayerState& s) { s.repeat = mode; }, "LoopStatus");
        });
    o.registerProperty("Rate").onInterface(kPlayer).withGetter([] { return 1.0; }).withSetter([](const double&) {
    });  // Spotify plays at one speed only
    // Equal limits tell clients that no other speed can be chosen.
    o.registerProperty("MinimumRate").onInterface(kPlayer).withGetter([] { return 1.0; });
    o.registerProperty("MaximumRate").onInterface(kPlayer).withGetter([] { return 1.0; });
    o.registerProperty("Shuffle")
        .onInterface(kPlayer)
        .withGetter([this] { return Current().state.shuffle; })
        .withSetter([this](const bool& on) {
          Control([&](std::string& e) { return player_.SetShuffle(on, e); });
          SetLocally([&](PlayerState& s) { s.shuffle = on; }, "Shuffle");
        });
    o.registerProperty("Metadata").onInterface(kPlayer).withGetter([this] { return MetadataOf(Current().state); });
    o.registerProperty("Volume")
        .onInterface(kPlayer)
        .withGetter([this] { return Current().state.volume; })
        .withSetter([this](const double& volume) {
          // A volume of 1.3 becomes 1.0 and -0.2 becomes 0. The clamped value is also the one
          // stored, so the property shows what was asked of the player.
          const double clamped = std::clamp(volume, 0.0, 1.0);
          Control([&](std::string& e) { return player_.SetVolume(clamped, e); });
          SetLocally([&](PlayerState& s) { s.volume = clamped; }, "Volume");
        });
    // Moves all the time during playback, so it sends no change signals; clients count on from the
    // value they read and listen for Seeked.
    o.registerProperty("Position")
        .onInterface(kPlayer)
        .withGetter([this] { return Current().PositionNow(); })
        .withUpdateBehavior(sdbus::Flags::EMITS_NO_SIGNAL);
    for (const char* can : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"}) {
      o.registerProperty(can).onInterface(kPlayer).withGetter([this] { return Current().state.has_item; });
    }
    o.registerProperty("CanControl").onInterface(kPlayer).withGetter([] { return true; });
  }

  // A setter's value shows at once, before the next poll confirms it. sd-bus does not
  // signal a set property by itself.
  template <class F>
  void SetLocally(F&& change, const char* property) {
    {
      // The block ends before the emit because the getter called from there locks the same mutex,
      // which is not recursive. When the next poll brings the same value, Publish finds no
      // difference and does not signal it twice.
      std::lock_guard lock(mu_);
      change(snapshot_.state);
    }
    object_->emitPropertiesChangedSignal(kPlayer, std::vector<std::string>{property});
  }

  static Metadata MetadataOf(const PlayerState& s) {
    Metadata m;
    m["mpris:trackid"] = sdbus::Variant(sdbus::ObjectPath(TrackId(s)));
    // Without an item the map holds only the NoTrack path.
    if (!s.has_item) return m;
    m["mpris:length"] = sdbus::Variant(static_cast<std::int64_t>(s.length_us));
    // The two links are left out when empty, while title, artists and album are sent even then.
    if (!s.art_url.empty()) m["mpris:artUrl"] = sdbus::Variant(s.art_url);
    m["xesam:title"] = sdbus::Variant(s.title);
    m["xesam:artist"] = sdbus::Variant(s.artists);
    m["xesam:album"] = sdbus::Variant(s.album);
    if (!s.url.empty()) m["xesam:url"] = sdbus::Variant(s.url);
    return m;
  }

  Player& player_;
  std::chrono::milliseconds interval_;
  std::unique_ptr<sdbus::IProxy> notifications_;  // set with --notify; used by the poller only
  std::uint32_t notice_id_ = 0;                   // the notification to replace
  bool notify_failed_ = false;                    // the last one failed (and was logged)
  std::unique_ptr<sdbus::IObject> object_;
  // Guards `snapshot_` and the three flags after it; mutable so that the const Current can lock
  // it.
  mutable std::mutex mu_;
  std::condition_variable wake_;
  Snapshot snapshot_;
  // False until a poll has succeeded. The first Publish then signals every property it tracks and
  // shows no notification.
  bool published_ = false;
  bool poll_now_ = false;
  bool stop_ = false;
};

// Returns the failing exit status, so that a caller can report and leave in one statement.
int Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return 1;
}

// Sets up the bus, runs the event loop and the poller on threads of their own, and waits for a
// signal on this one. An outside signal, Quit and a lost bus all end that wait, so there is a
// single way down.
int Run(Player& player, const RunOptions& options, std::string* error) {
  // The signals are taken by sigwait below; every thread started from here inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  // Must come before the first thread starts: one that did not block these signals could take them
  // with their default action, which ends the process without the shutdown below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::unique_ptr<sdbus::IConnection> connection;
  try {
    connection = sdbus::createSessionBusConnection();
  } catch (const sdbus::Error& e) {
    return Fail(error, "no session bus (is DBUS_SESSION_BUS_ADDRESS set?): " + e.getMessage());
  }
  try {
    connection->requestName(options.bus_name);
  } catch (const sdbus::Error& e) {
    // Gets a message of its own, since the name being taken usually means that another bridge is
    // running.
    if (e.getName() == "org.freedesktop.DBus.Error.FileExists") {
      return Fail(error, std::string("another player already owns ") + options.bus_name);
    }
    return Fail(error, std::string("cannot own ") + options.bus_name + ": " + e.getMessage());
  }
  std::unique_ptr<Service> service;
  try {
    // No thread runs yet, so a failure up to here can simply return.
    service = std::make_unique<Service>(player, options, *connection);
  } catch (const sdbus::Error& e) {
    return Fail(error, "cannot publish the player: " + e.getMessage());
  }

  std::atomic<bool> bus_lost{false};
  std::string lost_reason;
  std::thread loop([&] {
    try {
      connection->enterEventLoop();
    } catch (const sdbus::Error& e) {
      // Written before the flag is set and read only after this thread is joined, so it needs no
      // lock.
      lost_reason = e.getMessage();
      bus_lost = true;
      ::kill(::getpid(), SIGTERM);  // wakes the sigwait below
    }
  });
  // Polling has its own thread so that a slow request does not keep the event loop from answering
  // getters.
  std::thread poller([&] { service->PollLoop(); });
  player.Log(std::string("mpris: serving ") + options.bus_name);

  int signal_number = 0;
  sigwait(&signals, &signal_number);

  // The poller ends first because it emits signals over the connection; only then is the event
  // loop stopped.
  service->Stop();
  poller.join();
  // After a lost bus the loop has already ended by itself.
  if (!bus_lost) connection->leaveEventLoop();
  loop.join();
  // Returning here still destroys the service before the connection, as locals go in reverse order
  // of declaration.
  if (bus_lost) return Fail(error, "lost the session bus: " + lost_reason);
  try {
    connection->releaseName(options.bus_name);
  } catch (const sdbus::Error&) {
    // The bus is going away anyway.
  }
  service.reset();  // the object goes before its connection
  connection.reset();
  return 0;
}

}  // namespace

int Serve(Player& player, const RunOptions& options, const std::vector<std::string>& /*helper_args*/,
          std::string& error) {
  try {
    // Run reports the bus failures it expects by itself; any other standard exception that reaches
    // this thread becomes the error text below.
    return Run(player, options, &error);
  } catch (const std::exception& e) {
    error = std::string("mpris: ") + e.what();
    return 1;
  }
}

bool ServesInProcess() { return true; }

}  // namespace melko::mpris
