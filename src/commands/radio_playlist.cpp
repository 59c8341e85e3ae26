// The radio playlist: the file that names it, its creation and its removal, and the store
// of the tracks placed in it.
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

constexpr const char* kNameSuffix = " - autoradio";
constexpr const char* kDescription = "Automanaged radio playlist";

// Only a file that is not there means "no radio"; any other failure to reach it is an error
// that the read below reports.
bool Missing(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

Result<RadioPlaylist> GetPlaylist(Commands& c, gctx::Context& ctx, const std::string& name) {
  const std::string path = c.MelkoFile("radio.json");
  if (Missing(path)) return CreatePlaylist(c, ctx, name);
  auto text = ReadFile(path);
  if (!text) return text.error();
  auto playlist = spotify::DecodeText<spotify::Playlist>(*text);
  if (!playlist) return Error::Wrap(path + ": %w", playlist.error());
  auto store = SeenTracks::Open(c.MelkoFile("radio.db"));
  if (!store) return store.error();
  return RadioPlaylist{std::move(*playlist), std::move(*store)};
}

Result<RadioPlaylist> CreatePlaylist(Commands& c, gctx::Context& ctx, const std::string& name) {
  auto created = spotify::CreatePlaylist(
      c.Client(), ctx,
      {.name = name + kNameSuffix, .is_public = false, .collaborative = false, .description = kDescription});
  if (!created) return created.error();
  // From here on the playlist exists in the account; a failure below leaves it there.
  auto text = WriteJson(spotify::EncodeRadioPlaylist(*created), JsonLayout::Indented);
  if (!text) return text.error();
  if (auto written = WriteFileAtomic(c.MelkoFile("radio.json"), *text, 0644); !written) return written.error();
  auto store = SeenTracks::Open(c.MelkoFile("radio.db"));
  if (!store) return store.error();
  // A store that cannot be reset shows itself at the first query, which reports it.
  (void)(*store)->DropTable();
  (void)(*store)->CreateTable();
  return RadioPlaylist{std::move(*created), std::move(*store)};
}

Status Clear(Commands& c, gctx::Context& ctx) {
  auto radio = GetPlaylist(c, ctx, "");
  if (!radio) return radio.error();
  if (auto unfollowed = spotify::UnfollowPlaylist(c.Client(), ctx, radio->playlist.id); !unfollowed) {
    return unfollowed;
  }
  // The radio is gone from the account: what follows only tidies up, and nothing in it may
  // turn the removal into a failure.
  (void)radio->store->DropTable();
  (void)unlink(c.MelkoFile("radio.json").c_str());
  (void)spotify::PlayerPause(c.Client(), ctx);
  return {};
}

}  // namespace radio

Result<RadioPlaylist> Commands::GetRadioPlaylist(gctx::Context& ctx, const std::string& name) {
  auto lock = radio::Serialise();
  return radio::GetPlaylist(*this, ctx, name);
}

Result<RadioPlaylist> Commands::CreateRadioPlaylist(gctx::Context& ctx, const std::string& name) {
  auto lock = radio::Serialise();
  return radio::CreatePlaylist(*this, ctx, name);
}

melko::Status Commands::ClearRadio(gctx::Context& ctx) {
  auto lock = radio::Serialise();
  return radio::Clear(*this, ctx);
}

Result<bool> Commands::SongExists(SeenTracks& store, const std::string& track_id) { return store.Contains(track_id); }

}  // namespace melko::commands
