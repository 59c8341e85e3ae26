// me/player: devices, playback state, transfer and every player command.
#include <algorithm>

#include "emulator/api.hpp"
#include "emulator/player_state.hpp"
#include "emulator/render.hpp"

namespace melko::emulator {
namespace {

// Answers the player requests of the emulated Web API by reading and changing the playback state
// and device list kept in World. Each handler gets the World and the request and returns a reply;
// AddPlayerRoutes ties it to a method, a path and a scope list. Commands check their own
// parameters first, then let CommandDevice pick and check the target, except Transfer, which takes
// its target from the body. Where Settle is called, it goes before the player is changed.
// MarkStateChange, where a handler calls it, comes after the change.
const std::vector<std::string> kReadState = {"user-read-playback-state"};
const std::vector<std::string> kReadCurrent = {"user-read-currently-playing", "user-read-playback-state"};
const std::vector<std::string> kModify = {"user-modify-playback-state"};

// The shared refusal for a command that the device or the current state does not allow, such as a
// restricted device, pausing while paused, or seeking with nothing loaded.
HttpReply Restricted() { return PlayerError(403, "Restriction violated", "UNKNOWN"); }

// Makes `device` the one active entry. It must be an element of w.devices, because the loop
// compares addresses and not ids; a copy would leave every device inactive.
void Activate(World& w, DeviceSetup& device) {
  // Settle has to see the state as it was before the switch, so it runs before any flag changes.
  Settle(w);
  for (auto& d : w.devices) d.is_active = &d == &device;
  // Activating the device that already holds playback resets the flags but records no state
  // change.
  if (w.player.device_id != device.id) {
    w.player.device_id = device.id;
    MarkStateChange(w);
  }
}

// The device a command goes to: `device_id` (which becomes active unless `activate` is false)
// or the active one. Also the checks every command shares (Premium, restricted devices).
std::variant<DeviceSetup*, HttpReply> CommandDevice(World& w, const HttpRequest& r, bool activate = true) {
  // Comes before the device lookup, so an account without Premium gets this 403 even when the id
  // is unknown.
  if (!w.premium) return PlayerError(403, "Premium required", "PREMIUM_REQUIRED");
  DeviceSetup* device = nullptr;
  // An empty `device_id` counts as missing and falls through to the active device.
  if (const auto id = r.Param("device_id"); id && !id->empty()) {
    device = w.FindDevice(*id);
    if (device == nullptr) return ApiError(404, "Device not found");
    if (device->is_restricted) return Restricted();
    if (!device->is_active) {
      if (!activate) return Restricted();
      // The switch happens inside this check. Callers therefore validate their parameters before
      // calling, so that a malformed request does not move playback.
      Activate(w, *device);
    }
    return device;
  }
  // The active device is found through player.device_id, not through the is_active flags; Activate
  // sets both together.
  device = w.FindDevice(w.player.device_id);
  if (device == nullptr) return PlayerError(404, "No active device found", "NO_ACTIVE_DEVICE");
  if (device->is_restricted) return Restricted();
  return device;
}

// Gives null when there is no context, for instance after Play was sent bare `uris`, which it
// loads with an empty context.
Json ContextJson(const World& w) {
  const std::string& uri = w.player.context_uri;
  if (uri.empty()) return nullptr;
  const std::string type = ContextType(uri);
  // The id is what follows the last colon: "spotify:album:abc" gives "abc".
  const std::string id = uri.substr(uri.rfind(':') + 1);
  if (type == "collection") {
    return {{"type", "collection"},
            {"href", Href(w, "me/tracks")},
            {"external_urls", {{"spotify", "https://open.spotify.com/collection/tracks"}}},
            {"uri", uri}};
  }
  // The path is the plural of the type plus the id, so "album" and "abc" give "albums/abc".
  const std::string path = type + "s/" + id;
  return {{"type", type}, {"href", Href(w, path)}, {"external_urls", ExternalUrls(type, id)}, {"uri", uri}};
}

// True when the request's additional_types names `type` (a client that shows episodes says so).
bool AsksFor(const HttpRequest& r, const std::string& type) {
  // Commas at both ends let whole names be matched: "track,episode" becomes ",track,episode,",
  // where ",episode," is found, while "episodes" does not match. Spaces are not trimmed.
  const std::string types = "," + r.Param("additional_types").value_or("") + ",";
  return types.find("," + type + ",") != std::string::npos;
}

// Searching backwards from position 0 can only match at the start, so this is a prefix test.
bool IsEpisode(const std::string& uri) { return uri.rfind("spotify:episode:", 0) == 0; }

// The part shared by GetPlayback and GetCurrentlyPlaying. It only reads `w`, so both call Settle
// first.
Json CurrentlyPlaying(const World& w, const HttpRequest& r) {
  const Player& p = w.player;
  Json disallows = Json::object();
  // Exactly one key is set: "resuming" while playing, "pausing" while paused. The second agrees
  // with Pause, which refuses a paused player.
  disallows[p.is_playing ? "resuming" : "pausing"] = true;
  // An episode is only described to a client that asked for episodes; others learn its type alone.
  const bool episode = IsEpisode(p.item_uri);
  // For an episode without additional_types=episode, `item` is null while currently_playing_type
  // still says "episode".
  const bool shown = !p.item_uri.empty() && (!episode || AsksFor(r, "episode"));
  return {{"timestamp", p.timestamp_ms},
          {"context", ContextJson(w)},
          {"progress_ms", p.item_uri.empty() ? Json(nullptr) : Json(p.progress_ms)},
          {"is_playing", p.is_playing},
          {"item", shown ? ItemForUri(w, p.item_uri) : Json(nullptr)},
          {"currently_playing_type", p.item_uri.empty() ? "unknown"
                                     : episode          ? "episode"
                                                        : "track"},
          {"actions", {{"disallows", disallows}}}};
}

HttpReply GetDevices(World& w, const HttpRequest&) {
  Json list = Json::array();
  for (const auto& d : w.devices) list.push_back(DeviceJson(d));
  return JsonReply(200, {{"devices", list}});
}

HttpReply GetPlayback(World& w, const HttpRequest& r) {
  const DeviceSetup* device = w.FindDevice(w.player.device_id);
  // Only a missing device gives 204. With a device but nothing loaded the answer is 200 with a
  // null item.
  if (device == nullptr) return EmptyReply(204);
  Settle(w);
  Json j = CurrentlyPlaying(w, r);
  j["device"] = DeviceJson(*device);
  j["shuffle_state"] = w.player.shuffle;
  j["smart_shuffle"] = false;
  j["repeat_state"] = w.player.repeat;
  return JsonReply(200, j);
}

HttpReply GetCurrentlyPlaying(World& w, const HttpRequest& r) {
  const DeviceSetup* device = w.FindDevice(w.player.device_id);
  // Stricter than GetPlayback: an empty player or a private session also gives 204 here.
  if (device == nullptr || w.player.item_uri.empty() || device->is_private_session) return EmptyReply(204);
  Settle(w);
  return JsonReply(200, CurrentlyPlaying(w, r));
}

HttpReply GetQueue(World& w, const HttpRequest&) {
  Settle(w);
  Json queue = Json::array();
  // Without a device or a current item the queue is reported empty, even if w.player.queue holds
  // entries.
  if (w.FindDevice(w.player.device_id) == nullptr || w.player.item_uri.empty()) {
    return JsonReply(200, {{"currently_playing", nullptr}, {"queue", queue}});
  }
  // Episodes are described here whatever additional_types says, unlike in CurrentlyPlaying.
  for (const auto& uri : UpcomingUris(w, 20)) queue.push_back(ItemForUri(w, uri));
  return JsonReply(200, {{"currently_playing", ItemForUri(w, w.player.item_uri)}, {"queue", queue}});
}

// Repeats the Premium and device checks of CommandDevice because the target is named in the body
// and not by the `device_id` parameter.
HttpReply Transfer(World& w, const HttpRequest& r) {
  if (!w.premium) return PlayerError(403, "Premium required", "PREMIUM_REQUIRED");
  const auto body = BodyJson(r);
  if (!body) return ApiError(400, "Error parsing JSON.");
  if (!body->is_object() || !Member(*body, "device_ids").is_array())
    return ApiError(400, "Missing required field: device_ids");
  const Json& ids = Member(*body, "device_ids");
  // The size is tested first, so ids[0] is not read from an empty array.
  if (ids.size() != 1 || !ids[0].is_string()) return ApiError(400, "Only one device_id is supported");
  DeviceSetup* device = w.FindDevice(ids[0].get<std::string>());
  if (device == nullptr) return ApiError(404, "Device not found");
  if (device->is_restricted) return Restricted();
  Activate(w, *device);
  const auto play = body->find("play");
  // Only `play` set to true acts, and only with an item loaded. False or a missing key leaves
  // is_playing as it was and does not pause.
  if (play != body->end() && play->is_boolean() && play->get<bool>() && !w.player.item_uri.empty()) {
    // Mark is called while is_playing still has its old value, the same order as in Play and
    // Pause.
    Mark(w);
    w.player.is_playing = true;
  }
  MarkStateChange(w);
  return EmptyReply(204);
}

// offset {"position": n} or {"uri": ...} into `list`: the index, or the error answer.
std::variant<int, HttpReply> ReadOffset(const Json& body, const std::vector<std::string>& list) {
  const auto it = body.find("offset");
  // No offset means index 0 even for an empty list, so the caller must still handle that case.
  if (it == body.end() || it->is_null()) return 0;
  if (!it->is_object()) return ApiError(400, "Invalid offset");
  // `position` wins when both keys are sent, and a bad one is an error rather than a reason to try
  // `uri`.
  if (const auto pos = it->find("position"); pos != it->end()) {
    if (!pos->is_number_integer() || pos->get<long long>() < 0) return ApiError(400, "Invalid offset");
    const long long index = pos->get<long long>();
    // Checked before the cast to int. With three entries, 2 is the last index accepted.
    if (index >= static_cast<long long>(list.size())) return ApiError(400, "Invalid offset");
    return static_cast<int>(index);
  }
  if (const auto uri = it->find("uri"); uri != it->end() && uri->is_string()) {
    // Takes the first match: in a list a, b, a the uri a gives 0.
    const auto found = std::find(list.begin(), list.end(), uri->get<std::string>());
    if (found == list.end()) return ApiError(400, "Invalid offset");
    return static_cast<int>(found - list.begin());
  }
  return ApiError(400, "Invalid offset");
}

// Starts a context, starts a list of uris, or resumes what is loaded when the body names neither.
HttpReply Play(World& w, const HttpRequest& r) {
  const auto body = BodyJson(r);
  if (!body) return ApiError(400, "Error parsing JSON.");
  if (!body->is_null() && !body->is_object()) return ApiError(400, "Error parsing JSON.");
  std::optional<long long> position_ms;
  if (body->is_object() && body->contains("position_ms")) {
    const Json& p = Member(*body, "position_ms");
    if (!p.is_number_integer() || p.get<long long>() < 0) return ApiError(400, "Invalid position_ms");
    position_ms = p.get<long long>();
  }
  const bool has_context = body->is_object() && body->contains("context_uri");
  const bool has_uris = body->is_object() && body->contains("uris");

  // Check what to play before touching the device, so that a refused request changes nothing.
  std::string context;
  std::vector<std::string> list;
  // When both keys are sent the context is used and `uris` is ignored.
  if (has_context) {
    if (!Member(*body, "context_uri").is_string()) return ApiError(400, "Invalid context uri");
    context = Member(*body, "context_uri").get<std::string>();
    const auto resolved = ResolveContext(w, context);
    if (!resolved) return ApiError(400, "Invalid context uri");
    // The mere presence of the key is refused for an artist, even with a null value.
    if (ContextType(context) == "artist" && body->contains("offset")) {
      return ApiError(400, "Can't have offset for context type: ARTIST");
    }
    list = *resolved;
  } else if (has_uris) {
    if (!Member(*body, "uris").is_array() || Member(*body, "uris").empty()) return ApiError(400, "Invalid track uri");
    for (const auto& u : Member(*body, "uris")) {
      // A value that is not a string is turned into its JSON text, so the error can show it: 5
      // gives "Invalid track uri: 5".
      const std::string uri = u.is_string() ? u.get<std::string>() : u.dump();
      if (!IsPlayableUri(w, uri)) return ApiError(400, "Invalid track uri: " + uri);
      list.push_back(uri);
    }
  }
  int index = 0;
  if (has_context || has_uris) {
    auto offset = ReadOffset(*body, list);
    if (auto* error = std::get_if<HttpReply>(&offset)) return *error;
    index = std::get<int>(offset);
  }

  auto device = CommandDevice(w, r);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  Settle(w);
  if (has_context || has_uris) {
    // ReadOffset gives 0 for an empty list, so this test keeps Load from getting an index with no
    // entry behind it.
    if (list.empty()) return Restricted();
    // A context is passed by uri alone; its resolved list was needed only to check the offset.
    Load(w, has_context ? context : "", has_context ? std::vector<std::string>{} : list, index, 0);
  } else if (w.player.item_uri.empty()) {
    return Restricted();
  }
  Mark(w);
  w.player.is_playing = true;
  // Set after Load so that the position applies to the new item; on a plain resume it moves within
  // the current one.
  if (position_ms) SetProgress(w, *position_ms);
  MarkStateChange(w);
  return EmptyReply(204);
}

HttpReply Pause(World& w, const HttpRequest& r) {
  auto device = CommandDevice(w, r);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  Settle(w);
  // A second pause in a row is refused with 403, not accepted as a repeat.
  if (!w.player.is_playing) return Restricted();
  Mark(w);
  w.player.is_playing = false;
  MarkStateChange(w);
  return EmptyReply(204);
}

HttpReply Next(World& w, const HttpRequest& r) {
  auto device = CommandDevice(w, r);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  Settle(w);
  // With nothing loaded a skip still reaches what was queued meanwhile.
  if (w.player.item_uri.empty() && w.player.queue.empty()) return Restricted();
  // SkipNext decides whether playback goes on, so a skip can start a paused player or stop a
  // playing one.
  w.player.is_playing = SkipNext(w);
  return EmptyReply(204);
}

HttpReply Previous(World& w, const HttpRequest& r) {
  auto device = CommandDevice(w, r);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  Settle(w);
  // Queued entries do not help here, unlike in Next: going back needs a current item.
  if (w.player.item_uri.empty()) return Restricted();
  SkipPrevious(w);
  // A successful step back leaves the player playing, even if it was paused.
  w.player.is_playing = true;
  return EmptyReply(204);
}

HttpReply Seek(World& w, const HttpRequest& r) {
  const auto text = r.Param("position_ms");
  if (!text) return ApiError(400, "Missing required parameter: position_ms");
  const auto value = ParseInteger(*text);
  if (!value || *value < 0) return ApiError(400, "position_ms must be a non-negative integer");
  auto device = CommandDevice(w, r);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  if (w.player.item_uri.empty()) return Restricted();
  // The value is known to be zero or more; it is not compared with the item's length here.
  SetProgress(w, *value);
  return EmptyReply(204);
}

HttpReply Repeat(World& w, const HttpRequest& r) {
  // A missing `state` becomes an empty string and fails the test below.
  const std::string state = r.Param("state").value_or("");
  if (state != "track" && state != "context" && state != "off") {
    return ApiError(400, "State must be one of track, context or off");
  }
  auto device = CommandDevice(w, r);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  Settle(w);
  w.player.repeat = state;
  MarkStateChange(w);
  return EmptyReply(204);
}

HttpReply Shuffle(World& w, const HttpRequest& r) {
  const std::string state = r.Param("state").value_or("");
  // Only these exact lowercase words pass; "True" or "1" gets 400.
  if (state != "true" && state != "false") return ApiError(400, "State must be true or false");
  auto device = CommandDevice(w, r);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  Settle(w);
  w.player.shuffle = state == "true";
  MarkStateChange(w);
  return EmptyReply(204);
}

HttpReply Volume(World& w, const HttpRequest& r) {
  const auto text = r.Param("volume_percent");
  if (!text) return ApiError(400, "Missing required parameter: volume_percent");
  const auto value = ParseInteger(*text);
  if (!value) return EmptyReply(400);  // the service answers a non-integer without a body
  if (*value < 0 || *value > 100) return ApiError(400, "volume_percent must be between 0 and 100");
  auto device = CommandDevice(w, r);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  // The one command that uses the device itself, since the volume belongs to the device and not to
  // the player.
  DeviceSetup* d = std::get<DeviceSetup*>(device);
  if (!d->supports_volume) return PlayerError(403, "Cannot control device volume", "VOLUME_CONTROL_DISALLOW");
  // The range check above keeps the value within 0 to 100, so the cast loses nothing.
  d->volume_percent = static_cast<int>(*value);
  MarkStateChange(w);
  return EmptyReply(204);
}

HttpReply Queue(World& w, const HttpRequest& r) {
  const auto uri = r.Param("uri");
  if (!uri || uri->empty()) return ApiError(400, "Missing required parameter: uri");
  if (!IsPlayableUri(w, *uri)) return ApiError(400, "Invalid track uri: " + *uri);
  // With `false`, queueing does not move playback: naming an inactive device gives 403.
  auto device = CommandDevice(w, r, false);
  if (auto* error = std::get_if<HttpReply>(&device)) return *error;
  Settle(w);
  // Goes to the end of the queue. The same uri may be queued more than once.
  w.player.queue.push_back(*uri);
  return EmptyReply(204);
}

}  // namespace

// Some paths appear twice and differ by method: GET me/player reads the state, PUT transfers it.
// Scopes are declared here, and the handlers above do not look at the token themselves.
void AddPlayerRoutes(std::vector<Route>& routes) {
  routes.push_back({"GET", "me/player/devices", GetDevices, kReadState});
  routes.push_back({"GET", "me/player", GetPlayback, kReadState});
  routes.push_back({"PUT", "me/player", Transfer, kModify});
  routes.push_back({"GET", "me/player/currently-playing", GetCurrentlyPlaying, kReadCurrent});
  routes.push_back({"GET", "me/player/queue", GetQueue, kReadCurrent});
  routes.push_back({"POST", "me/player/queue", Queue, kModify});
  routes.push_back({"PUT", "me/player/play", Play, kModify});
  routes.push_back({"PUT", "me/player/pause", Pause, kModify});
  routes.push_back({"POST", "me/player/next", Next, kModify});
  routes.push_back({"POST", "me/player/previous", Previous, kModify});
  routes.push_back({"PUT", "me/player/seek", Seek, kModify});
  routes.push_back({"PUT", "me/player/repeat", Repeat, kModify});
  routes.push_back({"PUT", "me/player/shuffle", Shuffle, kModify});
  routes.push_back({"PUT", "me/player/volume", Volume, kModify});
}

}  // namespace melko::emulator
