// melko playlist add <playlist name or link> [track link]: the playing track (or the one given) into
// one of the user's playlists; melko playlist new <name>: a private playlist; melko playlist list:
// the playlists the user can change.
#include "cmd/command.hpp"
#include "commands/playlist_edit.hpp"
#include "spotify/records/common.hpp"
#include "spotify/uri.hpp"
#include "term/utf8.hpp"

namespace melko::cmd {
namespace {

constexpr std::string_view kUsage =
    "usage: melko playlist add <playlist name or link> [track link] | melko playlist new <name> | melko playlist "
    "list";

// The words from `first` on, joined by blanks: a name may be given unquoted.
std::string Joined(const std::vector<std::string>& args, std::size_t first, std::size_t end) {
  std::string out;
  for (std::size_t i = first; i < end; ++i) out += (out.empty() ? "" : " ") + args[i];
  return out;
}

std::string LinkOf(const spotify::PlaylistCommon& p) {
  const std::string link = spotify::SpotifyLink(p.external_urls);
  return link.empty() ? "spotify:playlist:" + p.id : link;
}

Status Add(const Invocation& in) {
  const auto& args = in.args;
  // The last word is the track when it is a link and something names the playlist before it.
  std::size_t name_end = args.size();
  std::optional<std::string> track;
  if (args.size() >= 3 && spotify::SplitUri(args.back())) {
    track = args.back();
    name_end = args.size() - 1;
  }
  const std::string name = Joined(args, 1, name_end);
  if (name.empty()) return Error(std::string(kUsage));
  // The track's kind first: a wrong link fails before anything is asked of Spotify.
  if (track) {
    const auto parts = spotify::SplitUri(*track);
    if (parts->type != "track" && parts->type != "episode") {
      return Error(*track + " is a link to " + (parts->type == "album" || parts->type == "artist" ? "an " : "a ") +
                   parts->type + ", not to a track or an episode");
    }
  }
  auto playlist = commands::FindEditablePlaylist(in.commands, in.ctx, name);
  if (!playlist) return playlist.error();
  std::string uri;
  if (track) {
    uri = *track;
  } else {
    auto playing = commands::PlayingUri(in.commands, in.ctx);
    if (!playing) {
      if (commands::IsNothingToDo(playing.error())) {
        return Error("nothing is playing: give the track's link (melko playlist add <playlist> <track link>)");
      }
      return playing.error();
    }
    uri = *playing;
  }
  auto added = commands::AddToPlaylist(in.commands, in.ctx, playlist->id, uri);
  if (!added) return added.error();
  const auto parts = spotify::SplitUri(uri);
  in.err << "Added " << (parts ? "spotify:" + parts->type + ":" + parts->id : uri) << " to "
         << term::Printable(playlist->name) << "\n";
  return {};
}

Status New(const Invocation& in) {
  const std::string name = Joined(in.args, 1, in.args.size());
  if (name.empty()) return Error(std::string(kUsage));
  auto created = commands::NewPlaylist(in.commands, in.ctx, name);
  if (!created) return created.error();
  in.err << "Created the private playlist " << term::Printable(created->name) << "\n";
  in.out << LinkOf(*created) << "\n";
  return {};
}

Status List(const Invocation& in) {
  if (in.args.size() != 1) return Error(std::string(kUsage));
  auto playlists = commands::EditablePlaylists(in.commands, in.ctx);
  if (!playlists) return playlists.error();
  for (const auto& p : *playlists) in.out << term::Printable(p.name) << "\t" << LinkOf(p) << "\n";
  return {};
}

Status Playlist(const Invocation& in) {
  if (in.args.empty()) return Error(std::string(kUsage));
  if (in.args[0] == "add") return Add(in);
  if (in.args[0] == "new") return New(in);
  if (in.args[0] == "list") return List(in);
  return Error("unknown playlist action \"" + in.args[0] + "\"; " + std::string(kUsage));
}

}  // namespace

CommandEntry PlaylistCommand() {
  return {
      .use = "playlist {add <playlist name or link> [track link] | new <name> | list}",
      .aliases = {},
      .short_help = "Adds a track to one of your playlists, or makes a new playlist",
      .long_help =
          "\"playlist add <playlist> [track link]\" adds the playing track or episode, or the one whose Spotify "
          "link or URI is given, to one of your playlists (your own or a collaborative one), named by its name or "
          "its link. \"playlist new <name>\" makes a private playlist and prints its link. \"playlist list\" prints "
          "the playlists you can add to, one per line: the name, a tab and the link.",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = Playlist,
      .arg_words = {"add", "new", "list"},
  };
}

}  // namespace melko::cmd
