// A new radio taking the place of the old one without ever leaving the user with neither:
// the new playlist is created and given its first tracks before anything of the old radio
// changes, a pending record covers the moments when the account holds a playlist that no
// file names, and the old playlist leaves the library last.
#include "commands/radio_internal.hpp"
#include "spotify/playlists.hpp"

namespace melko::commands::radio {
namespace {

// A refused request changed nothing; any other failure (a timeout, a 5xx, a lost answer)
// may have come after the service acted.
bool SurelyRefused(const Error& e) { return e.http_status() >= 400 && e.http_status() < 500; }

}  // namespace

Status AddAndRecord(Commands& c, gctx::Context& ctx, const RadioPlaylist& radio, const std::vector<std::string>& ids) {
  if (auto sent = spotify::AddPlaylistItems(c.Client(), ctx, radio.playlist.id, TrackUris(ids)); !sent) {
    return sent.error();
  }
  return radio.store->RecordAll(ids);
}

Result<Replacement> Replacement::Begin(Commands& c, gctx::Context& ctx) {
  if (auto swept = SweepOrphans(c, ctx); !swept) return swept.error();
  Replacement r(c, ctx);
  auto store = SeenTracks::OpenForNewRadio(c.MelkoFile("radio.db"));
  if (!store) return store.error();
  r.radio_.store = std::move(*store);
  auto old = Recorded(c);
  if (!old) return old.error();
  r.old_ = std::move(*old);
  // The pending record names the user: asked now, while the first list is being made, the
  // create does not wait for it. A failure here is met again, and reported, by the create.
  (void)c.User();
  return r;
}

Result<spotify::Playlist> Replacement::Create(const std::string& name) {
  const std::optional<std::string> replaces = old_ ? std::optional<std::string>(old_->id) : std::nullopt;
  if (auto pending = MarkPending(*c_, name, replaces); !pending) return pending.error();
  auto created = CreateRadio(*c_, *ctx_, name);
  if (!created) {
    if (SurelyRefused(created.error())) ClearPending(*c_);
    return created.error();
  }
  radio_.playlist = *created;
  created_ = true;
  // From here a kill leaves a record that names exactly this playlist.
  if (auto marked = MarkCreated(*c_, created->id); !marked) {
    Abandon();
    return marked.error();
  }
  return created;
}

Status Replacement::Adopt(const std::vector<std::string>& placed) {
  if (auto recorded = Record(*c_, radio_.playlist); !recorded) return recorded;
  SeenTracks& store = *radio_.store;
  Status reset = store.DropTable();
  if (reset) reset = store.CreateTable();
  if (reset) reset = store.RecordAll(placed);
  if (!reset) {
    // Back to the old radio's file, so that Abandon leaves things as they were.
    if (old_) {
      (void)Record(*c_, *old_);
    } else {
      Forget(*c_, nullptr);
    }
  }
  return reset;
}

void Replacement::Abandon() {
  if (!created_) return;
  created_ = false;
  // When even this fails, the pending record stays and the next radio operation removes it.
  if (Remove(*c_, *ctx_, radio_.playlist.id)) ClearPending(*c_);
}

Status Replacement::Finish() {
  if (old_ && old_->id != radio_.playlist.id) {
    if (auto removed = Remove(*c_, *ctx_, old_->id); !removed) {
      return Error::Wrap(
          "the new radio plays, but the old one is still in your library (the next radio "
          "command removes it): %w",
          removed.error());
    }
  }
  ClearPending(*c_);
  return {};
}

}  // namespace melko::commands::radio
