// melko queue: what plays now and next; melko queue add <link>: a track, episode, album or playlist to it.
#include "base/json_writer.hpp"
#include "cmd/command.hpp"
#include "spotify/records/episode.hpp"
#include "spotify/records/track.hpp"
#include "term/utf8.hpp"

namespace melko::cmd {
namespace {

// "Title - Artist, Artist" (an episode: its title), made safe for a terminal or a bar.
std::string QueueLine(const spotify::PlayableItem& item) {
  // Stays empty for an item that is neither a track nor an episode.
  std::string line;
  if (const spotify::Track* track = spotify::TrackOf(item)) {
    line = track->name;
    std::string artists;
    if (track->artists)
      for (const auto& artist : *track->artists) artists += (artists.empty() ? "" : ", ") + artist.name;
    // The separator is added only when there are names, so a track with a missing or empty artist
    // list prints as its bare title.
    if (!artists.empty()) line += " - " + artists;
  } else if (const spotify::Episode* episode = spotify::EpisodeOf(item)) {
    line = episode->name;
  }
  return term::Printable(line);
}

// Fetches the queue once, then writes it in one of two forms. A failed fetch returns before
// anything is printed.
Status PrintQueue(const Invocation& in) {
  auto queue = in.commands.GetQueue(in.ctx);
  if (!queue) return queue.error();
  if (in.Has("json")) {
    OrderedJson out = OrderedJson::object();
    // The JSON form encodes items without the IsEmpty test that the line form applies, so its
    // array has one entry per queue item.
    out["currently_playing"] = spotify::EncodePlayableItem(queue->currently_playing);
    OrderedJson next = OrderedJson::array();
    for (const auto& item : queue->queue) next.push_back(spotify::EncodePlayableItem(item));
    out["queue"] = std::move(next);
    // The whole text is built before the first write, so an encoding failure leaves no partial
    // JSON on the output.
    auto text = WriteJson(out, JsonLayout::Indented);
    if (!text) return text.error();
    in.out << *text << '\n';
    return {};
  }
  // One line per item: the playing one marked, then what comes next in order.
  if (!spotify::IsEmpty(queue->currently_playing)) in.out << "▶ " << QueueLine(queue->currently_playing) << '\n';
  for (const auto& item : queue->queue)
    if (!spotify::IsEmpty(item)) in.out << QueueLine(item) << '\n';
  return {};
}

// Without words it prints; otherwise it accepts "add" plus one link. ArgRule::Any lets every count
// through, so the shape is checked here: "queue add" alone or with two links gets the usage error.
Status Queue(const Invocation& in) {
  if (in.args.empty()) return PrintQueue(in);
  if (in.args[0] != "add" || in.args.size() != 2)
    return Error("usage: melko queue [--json] | melko queue add <track, episode, album or playlist link>");
  auto added = in.commands.QueueLink(in.ctx, in.args[1]);
  if (!added) return added.error();
  // The confirmation goes to the error stream, keeping standard output for the queue itself. A
  // count of 1 reads "1 item", while 0 or 12 takes "items".
  in.err << "Queued " << *added << (*added == 1 ? " item" : " items") << '\n';
  return {};
}

}  // namespace

CommandEntry QueueCommand() {
  return {
      .use = "queue [add <link>]",
      .aliases = {},
      .short_help = "Prints the queue, or adds a track, album or playlist to it",
      .long_help =
          "Without arguments prints what plays now and what plays next, one line per item (--json: the "
          "items as JSON). \"queue add <link>\" adds a track or episode, or an album's or playlist's "
          "tracks in order, given as a Spotify link or URI.",
      .rule = ArgRule::Any,
      .kind = Kind::Report,
      .handler = Queue,
      .arg_words = {"add"},
      .flags = {{.name = "json", .value_name = "", .help = "print the queue as JSON"}},
      .hands_over = true,
  };
}

}  // namespace melko::cmd
