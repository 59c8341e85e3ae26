// The radio playlist: the file that names it, the pending record of a radio being built,
// its creation and its removal, and the clean-up after an operation that was cut short.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A playlist that melko made for a radio: its name, its description and its owner say so.
bool IsOwnRadio(const spotify::SimplifiedPlaylist& p, const std::string& user) {
  return p.description == kDescription && EndsWith(p.name, kNameSuffix) && (!p.owner || p.owner->id == user);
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

Status MarkPending(Commands& c, const std::string& name) {
  OrderedJson pending;
  pending["name"] = name + kNameSuffix;
  auto text = WriteJson(pending, JsonLayout::Indented);
  if (!text) return text.error();
  return WriteFileAtomic(c.MelkoFile("radio.pending"), *text, 0644);
}

void ClearPending(Commands& c) { (void)unlink(c.MelkoFile("radio.pending").c_str()); }

Status Remove(Commands& c, gctx::Context& ctx, const std::string& id) {
  auto unfollowed = spotify::UnfollowPlaylist(c.Client(), ctx, id);
  // Deleted elsewhere (in another client, or by an earlier run): gone is what was wanted.
  if (!unfollowed && unfollowed.error().http_status() == 404) return {};
  return unfollowed;
}

Status SweepOrphans(Commands& c, gctx::Context& ctx) {
  if (Missing(c.MelkoFile("radio.pending"))) return {};
  auto recorded = Recorded(c);
  if (!recorded) return recorded.error();
  const std::string keep = *recorded ? (*recorded)->id : "";
  auto user_id = c.User();
  if (!user_id) return Error::Wrap("looking for radios left by an interrupted run: %w", user_id.error());
  const std::string user = *user_id;
  std::vector<std::string> orphans;
  for (int offset = 0;; offset += kSweepPage) {
    auto page = spotify::UserPlaylists(c.Client(), ctx, {.limit = kSweepPage, .offset = offset});
    if (!page) return Error::Wrap("looking for radios left by an interrupted run: %w", page.error());
    for (const auto& entry : page->items) {
      if (entry && entry->id != keep && IsOwnRadio(*entry, user)) orphans.push_back(entry->id);
    }
    if (page->items.size() < static_cast<std::size_t>(kSweepPage) || !page->next) break;
  }
  for (const auto& id : orphans) {
    if (auto removed = Remove(c, ctx, id); !removed) {
      return Error::Wrap("removing a radio left by an interrupted run: %w", removed.error());
    }
  }
  ClearPending(c);
  return {};
}

Result<spotify::Playlist> CreateRadio(Commands& c, gctx::Context& ctx, const std::string& name) {
  return spotify::CreatePlaylist(
      c.Client(), ctx,
      {.name = name + kNameSuffix, .is_public = false, .collaborative = false, .description = kDescription});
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
  if (auto pending = MarkPending(c, name); !pending) return pending.error();
  auto created = CreateRadio(c, ctx, name);
  if (!created) {
    ClearPending(c);
    return created.error();
  }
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
