// The radio playlist: the file that names it, the pending record of a radio being built,
// its creation and its removal, and the clean-up after an operation that was cut short.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/json_writer.hpp"
#include "commands/radio_internal.hpp"
#include "spotify/player.hpp"
#include "spotify/playlists.hpp"
#include "spotify/records/decode.hpp"

namespace melko::commands {
namespace radio {
namespace {

constexpr int kSweepPage = 50;

// Only a file that is not there means "no radio"; any other failure to reach it is an error
// that the read below reports.
bool Missing(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

Result<std::optional<spotify::Playlist>> Recorded(Commands& c) {
  const std::string path = c.MelkoFile("radio.json");
  if (Missing(path)) return std::optional<spotify::Playlist>();
  auto text = ReadFile(path);
  if (!text) return text.error();
  auto playlist = spotify::DecodeText<spotify::Playlist>(*text);
  if (!playlist) return Error::Wrap(path + ": %w", playlist.error());
  return std::optional<spotify::Playlist>(std::move(*playlist));
}

Status Record(Commands& c, const spotify::Playlist& playlist) {
  auto text = WriteJson(spotify::EncodeRadioPlaylist(playlist), JsonLayout::Indented);
  if (!text) return text.error();
  return WriteFileAtomic(c.MelkoFile("radio.json"), *text, 0644);
}

void Forget(Commands& c, SeenTracks* store) {
  if (store != nullptr) (void)store->DropTable();
  (void)unlink(c.MelkoFile("radio.json").c_str());
}

namespace {

// A create request that got no answer was sent at most this long before the pending record
// was written; a playlist found later than this after it is not that run's.
constexpr std::int64_t kCreateWindowSeconds = 10 * 60;

struct Pending {
  std::string name;
  std::string user;
  std::int64_t started_at = 0;
  std::optional<std::string> id;        // the playlist created, once the create answered
  std::optional<std::string> replaces;  // the radio recorded when the run began
};

std::optional<std::string> TextField(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// The record as this home writes it; nullopt for anything else (empty, damaged, another
// version's or another account's), which names nothing to remove.
std::optional<Pending> ReadPending(const std::string& path, const std::string& user) {
  auto text = ReadFile(path);
  if (!text) return std::nullopt;
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  Pending p;
  const auto name = TextField(json, "name");
  const auto owner = TextField(json, "user");
  const auto at = json.find("started_at");
  if (!name || !owner || *owner != user || at == json.end() || !at->is_number_integer()) return std::nullopt;
  p.name = *name;
  p.user = *owner;
  p.started_at = at->get<std::int64_t>();
  p.id = TextField(json, "id");
  p.replaces = TextField(json, "replaces");
  return p;
}

Status WritePending(Commands& c, const Pending& p) {
  OrderedJson pending;
  pending["name"] = p.name;
  pending["user"] = p.user;
  pending["started_at"] = p.started_at;
  if (p.replaces) pending["replaces"] = *p.replaces;
  if (p.id) pending["id"] = *p.id;
  auto text = WriteJson(pending, JsonLayout::Indented);
  if (!text) return text.error();
  return WriteFileAtomic(c.MelkoFile("radio.pending"), *text, 0600);
}

// The empty playlists of exactly the pending name that the user owns and melko's
// description marks, other than `keep`: what a create that got no answer may have made.
Result<std::vector<spotify::SimplifiedPlaylist>> MadeWithoutAnswer(Commands& c, gctx::Context& ctx, const Pending& p,
                                                                   const std::string& keep) {
  std::vector<spotify::SimplifiedPlaylist> found;
  for (int offset = 0;; offset += kSweepPage) {
    auto page = spotify::UserPlaylists(c.Client(), ctx, {.limit = kSweepPage, .offset = offset});
    if (!page) return Error::Wrap("looking for a radio left by an interrupted run: %w", page.error());
    for (const auto& entry : page->items) {
      if (!entry || entry->id == keep || entry->name != p.name || entry->description != kDescription) continue;
      if ((entry->owner && entry->owner->id != p.user) || spotify::ItemCount(*entry) != 0) continue;
      found.push_back(*entry);
    }
    if (page->items.size() < static_cast<std::size_t>(kSweepPage) || !page->next) break;
  }
  return found;
}

}  // namespace

Status MarkPending(Commands& c, const std::string& name, const std::optional<std::string>& replaces) {
  auto user = c.User();
  if (!user) return user.error();
  return WritePending(c, Pending{.name = RadioName(name),
                                 .user = *user,
                                 .started_at = ClockOf(c).Now().unix_seconds,
                                 .id = std::nullopt,
                                 .replaces = replaces});
}

Status MarkCreated(Commands& c, const std::string& id) {
  auto user = c.User();
  if (!user) return user.error();
  auto p = ReadPending(c.MelkoFile("radio.pending"), *user);
  if (!p) return Error("radio: the pending record " + c.MelkoFile("radio.pending") + " went missing");
  p->id = id;
  return WritePending(c, *p);
}

void ClearPending(Commands& c) { (void)unlink(c.MelkoFile("radio.pending").c_str()); }

Status Remove(Commands& c, gctx::Context& ctx, const std::string& id) {
  auto unfollowed = spotify::UnfollowPlaylist(c.Client(), ctx, id);
  // Deleted elsewhere (in another client, or by an earlier run): gone is what was wanted.
  if (!unfollowed && unfollowed.error().http_status() == 404) return {};
  return unfollowed;
}

Status SweepOrphans(Commands& c, gctx::Context& ctx) {
  const std::string path = c.MelkoFile("radio.pending");
  if (Missing(path)) return {};
  auto user = c.User();
  if (!user) return Error::Wrap("looking for radios left by an interrupted run: %w", user.error());
  const auto pending = ReadPending(path, *user);
  if (!pending) {
    ctx.log.Warn("radio: " + path + " is not a pending record of this account; nothing is cleared up");
    return {};
  }
  auto recorded = Recorded(c);
  if (!recorded) return recorded.error();
  const std::string keep = *recorded ? (*recorded)->id : "";

  struct Orphan {
    std::string id;
    std::string name;
  };
  std::vector<Orphan> orphans;
  if (pending->id && *pending->id == keep) {
    // The new radio was recorded: what is left is the radio it replaced.
    if (pending->replaces && *pending->replaces != keep)
      orphans.push_back({*pending->replaces, "the radio it replaced"});
  } else if (pending->id) {
    orphans.push_back({*pending->id, pending->name});
  } else {
    const std::int64_t age = ClockOf(c).Now().unix_seconds - pending->started_at;
    if (age >= 0 && age <= kCreateWindowSeconds) {
      auto made = MadeWithoutAnswer(c, ctx, *pending, keep);
      if (!made) return made.error();
      for (const auto& p : *made) orphans.push_back({p.id, p.name});
    }
  }
  for (const auto& orphan : orphans) {
    if (auto removed = Remove(c, ctx, orphan.id); !removed) {
      return Error::Wrap("removing a radio left by an interrupted run: %w", removed.error());
    }
    ctx.log.Warn("radio: removed the playlist \"" + orphan.name + "\" (" + orphan.id +
                 ") left in your library by an interrupted radio");
  }
  ClearPending(c);
  return {};
}

std::string RadioName(const std::string& name) {
  const std::string suffix = kNameSuffix;
  std::string base = name;
  while (base.size() >= suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
    base.resize(base.size() - suffix.size());
  }
  return base + suffix;
}

Result<spotify::Playlist> CreateRadio(Commands& c, gctx::Context& ctx, const std::string& name) {
  return spotify::CreatePlaylist(
      c.Client(), ctx,
      {.name = RadioName(name), .is_public = false, .collaborative = false, .description = kDescription});
}

Result<RadioPlaylist> GetPlaylist(Commands& c, gctx::Context& ctx, const std::string& name) {
  auto recorded = Recorded(c);
  if (!recorded) return recorded.error();
  if (!*recorded) return CreatePlaylist(c, ctx, name);
  auto store = SeenTracks::Open(c.MelkoFile("radio.db"));
  if (!store) return store.error();
  return RadioPlaylist{std::move(**recorded), std::move(*store)};
}

Result<RadioPlaylist> CreatePlaylist(Commands& c, gctx::Context& ctx, const std::string& name) {
  auto store = SeenTracks::OpenForNewRadio(c.MelkoFile("radio.db"));
  if (!store) return store.error();
  if (auto pending = MarkPending(c, name, std::nullopt); !pending) return pending.error();
  auto created = CreateRadio(c, ctx, name);
  if (!created) {
    ClearPending(c);
    return created.error();
  }
  (void)MarkCreated(c, created->id);
  // Until the file names it, the new playlist is an orphan that the pending record points to.
  if (auto recorded = Record(c, *created); !recorded) return recorded.error();
  if (auto reset = (*store)->DropTable(); !reset) return reset.error();
  if (auto reset = (*store)->CreateTable(); !reset) return reset.error();
  ClearPending(c);
  return RadioPlaylist{std::move(*created), std::move(*store)};
}

Status Clear(Commands& c, gctx::Context& ctx) {
  if (auto swept = SweepOrphans(c, ctx); !swept) return swept;
  auto recorded = Recorded(c);
  if (!recorded) return recorded.error();
  if (!*recorded) return {};  // no radio: nothing to clear
  if (auto removed = Remove(c, ctx, (*recorded)->id); !removed) return removed;
  // The radio is gone from the account: what follows only tidies up, and nothing in it may
  // turn the removal into a failure.
  auto store = SeenTracks::Open(c.MelkoFile("radio.db"));
  Forget(c, store ? store->get() : nullptr);
  (void)spotify::PlayerPause(c.Client(), ctx);
  return {};
}

}  // namespace radio

Result<RadioPlaylist> Commands::GetRadioPlaylist(gctx::Context& ctx, const std::string& name) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  return radio::GetPlaylist(*this, ctx, name);
}

Result<RadioPlaylist> Commands::CreateRadioPlaylist(gctx::Context& ctx, const std::string& name) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  return radio::CreatePlaylist(*this, ctx, name);
}

melko::Status Commands::ClearRadio(gctx::Context& ctx) {
  auto lock = radio::Serialise(*this);
  if (!lock) return lock.error();
  return radio::Clear(*this, ctx);
}

Result<bool> Commands::SongExists(SeenTracks& store, const std::string& track_id) { return store.Contains(track_id); }

}  // namespace melko::commands
