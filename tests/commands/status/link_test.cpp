// The open links of the playing item and of its context; never cached.
#include "commands/commands.hpp"
#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

TEST(StatusLinks, AreTheSpotifyLinksOfItemAndContext) {
  const auto& catalogue = emulator::Catalogue::Standard();
  emulator::WorldSetup in_playlist = Playing();
  emulator::PlaylistSetup list;
  list.name = "Road";
  list.tracks = 3;
  in_playlist.playlists = {list};
  // "setup:playlist:0" points at the first entry of playlists, whose id exists once Apply() has
  // created it. The table can't hold the expected link, so its marker is replaced after Apply().
  in_playlist.playback->context_uri = "setup:playlist:0";
  nlohmann::json no_link = FixtureJson("playback_state_track.json");
  // Two shapes of a missing link: an empty map on the item and, on the context, a map with another
  // key. Both must give an empty string, not an error and not the other key's value.
  no_link["item"]["external_urls"] = nlohmann::json::object();
  no_link["context"]["external_urls"] = {{"web", "https://example.com"}};

  struct Case {
    const char* name;
    std::optional<emulator::WorldSetup> world;
    std::optional<std::string> served;
    std::string link;
    std::string context;  // "<playlist>": the playlist the setup created
  };
  const Case cases[] = {
      {"a track of an album", Playing(), std::nullopt, TrackLink(PlayedTrack().id),
       "https://open.spotify.com/album/" + catalogue.albums()[0].id},
      {"tracks without a context", Playing(true, false), std::nullopt, TrackLink(PlayedTrack(false).id), ""},
      {"a playlist", in_playlist, std::nullopt, "", "<playlist>"},
      {"nothing loaded", std::nullopt, std::nullopt, "", ""},
      {"an episode of a show", std::nullopt, Fixture("playback_state_episode.json"),
       "https://open.spotify.com/episode/512ojhOuo1ktJprKbVcKyQ",
       "https://open.spotify.com/show/38bS44xjbVVZ3No3ByF1dJ"},
      {"an advert", std::nullopt, Fixture("playback_state_ad.json"), "", ""},
      {"maps without a spotify member", std::nullopt, no_link.dump(), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedAccount account;
    std::string context = c.context;
    std::string link = c.link;
    if (c.world) {
      auto applied = account.emu().Apply(*c.world);
      ASSERT_TRUE(applied.ok());
      if (context == "<playlist>") {
        context = "https://open.spotify.com/playlist/" + applied->playlist_ids.at(0);
        // The table leaves open which track of the new playlist plays, so the id is taken from the
        // player's URI: whatever follows "spotify:track:".
        link = TrackLink(account.emu().Player().item_uri.substr(std::string("spotify:track:").size()));
      }
    }
    if (c.served) {
      // Queued twice, because Link() and LinkContext() each send a request and a served answer is
      // good for one.
      ServeOnce(account, "me/player", *c.served);
      ServeOnce(account, "me/player", *c.served);
    }
    auto got_link = account.commands().Link(account.ctx());
    ASSERT_TRUE(got_link.ok()) << got_link.error().message();
    EXPECT_EQ(*got_link, link);
    auto got_context = account.commands().LinkContext(account.ctx());
    ASSERT_TRUE(got_context.ok()) << got_context.error().message();
    EXPECT_EQ(*got_context, context);
    EXPECT_EQ(Gets(account, "me/player"), 2);  // one each: links are never cached
    EXPECT_EQ(account.Out(), "");
  }
}

// Runs both methods through a member pointer, each with its own account, since FailOnce() covers
// one request. The service's status and message must come through unchanged, not turned into the
// empty link that a player with nothing loaded gives.
TEST(StatusLinks, AFailedRequestIsReturned) {
  using LinkOp = Result<std::string> (commands::Commands::*)(gctx::Context&);
  for (const LinkOp op : {LinkOp{&commands::Commands::Link}, LinkOp{&commands::Commands::LinkContext}}) {
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing()).ok());
    FailOnce(account, "me/player", 404, "Player gone");
    auto got = (account.commands().*op)(account.ctx());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), "Player gone");
    EXPECT_EQ(got.error().http_status(), 404);
  }
}

}  // namespace
}  // namespace melko::status_test
