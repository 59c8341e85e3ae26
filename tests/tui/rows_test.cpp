// How records become rows: names, descriptions, the record each row carries, and the text helpers.
#include "tui/rows.hpp"

#include <gtest/gtest.h>

#include <set>

#include "tui/keys.hpp"
#include "tui/main_item.hpp"

namespace melko::tui {
namespace {

// Builds small Spotify records in memory, turns them into MainItem rows and compares the texts and
// the kept record with literal expectations. Artist and Track make the sample records and derive
// ids and links from the name, so an expected "Ada-id" can be read off the call. Row descriptions
// lean on the duration and date helpers, which have tables of their own here. What a row carries
// is read back through RecordOf, EntryUri and RowLink. The help test at the end depends on melko's
// own key bindings being in force, since it names keys and their actions literally.
spotify::SimplifiedArtist Artist(const std::string& name) {
  spotify::SimplifiedArtist a;
  a.name = name;
  a.id = name + "-id";
  return a;
}

// Passing {} for the artists gives a list that is present but empty, which is a different case
// from a list that was never sent; a test that needs the latter resets the member itself. The uri
// stays unset.
spotify::Track Track(const std::string& name, std::int64_t ms, std::vector<spotify::SimplifiedArtist> artists) {
  spotify::Track t;
  t.name = name;
  t.id = name + "-id";
  t.duration_ms = ms;
  t.artists = std::move(artists);
  // The link ends in the name while the id ends in "-id", so this link cannot be rebuilt from the
  // id and a row has to store it.
  t.external_urls = spotify::ExternalUrls{{"spotify", "https://open.spotify.com/track/" + name}};
  return t;
}

TEST(TuiFormat, CompactDurations) {
  struct Case {
    std::int64_t ms;
    const char* text;
  };
  // Milliseconds are rounded to whole seconds before being split into units: 59500 becomes 60 s
  // and so "1m0s", not "60s", and 225500 becomes 226 s, "3m46s". Halves round away from zero,
  // which is why -1500 gives "-2s". Once a larger unit appears the smaller ones stay, even at
  // zero, as in "1h0m5s".
  const Case cases[] = {
      {0, "0s"},           {499, "0s"},         {500, "1s"},          {45000, "45s"},
      {59499, "59s"},      {59500, "1m0s"},     {180000, "3m0s"},     {185000, "3m5s"},
      {225499, "3m45s"},   {225500, "3m46s"},   {61500, "1m2s"},      {200400, "3m20s"},
      {3600000, "1h0m0s"}, {3605000, "1h0m5s"}, {3612000, "1h0m12s"}, {36000000, "10h0m0s"},
      {-1500, "-2s"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompactDuration(c.ms), c.text) << c.ms;
}

TEST(TuiFormat, ReleaseDatesAsFarAsThePrecisionGoes) {
  struct Case {
    const char* date;
    const char* precision;
    const char* text;
  };
  // The precision can shorten a date but not lengthen it: "2019-04-12" at "year" is cut to "2019",
  // while "2019" at "day" stays "2019". An empty precision leaves the date as it came.
  const Case cases[] = {
      {"2019-04-12", "day", "2019-04-12"},
      {"2019-04", "month", "2019-04"},
      {"2019", "year", "2019"},
      {"2019-04-12", "year", "2019"},
      {"2019-04-12", "month", "2019-04"},
      {"2019", "day", "2019"},
      {"", "day", ""},
      {"1994-03", "", "1994-03"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReleaseDate(c.date, c.precision), c.text) << c.date << " " << c.precision;
}

TEST(TuiRows, TrackRowsOfEveryKindShowArtistAndDuration) {
  // 225499 ms is the last value that still rounds down to 225 s, and the second artist is there to
  // show that only the first one reaches the row.
  const spotify::Track track = Track("Song", 225499, {Artist("Ada"), Artist("Bo")});
  spotify::SavedTrack saved{.added_at = std::nullopt, .track = track};
  spotify::PlaylistItem entry;
  entry.item = track;
  // The sources wrap a track differently, and the album one goes through the simplified form, yet
  // they have to end in the same TrackEntry for the loop below to hold.
  const MainItem rows[] = {SavedTrackRow(saved), PlaylistItemRow(entry), AlbumTrackRow(spotify::Simplified(track)),
                           SearchTrackRow(track)};
  for (const MainItem& row : rows) {
    EXPECT_EQ(row.Name, "Song");
    EXPECT_EQ(row.Desc, "Ada - 3m45s");
    EXPECT_EQ(row.ID, "Song-id");
    // The filter text is Name and Desc joined with nothing between them, so a filter can match the
    // artist as well as the title.
    EXPECT_EQ(row.FilterValue(), "SongAda - 3m45s");
    const TrackEntry* kept = RecordOf<TrackEntry>(row);
    // A fatal check, because the lines after it read through the pointer.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->artist_name, "Ada") << "the first artist";
    EXPECT_EQ(kept->artist_id, "Ada-id");
    EXPECT_EQ(kept->duration_ms, 225499);
    EXPECT_EQ(RowLink(row), "https://open.spotify.com/track/Song") << "a link of its own is kept";
    EXPECT_FALSE(kept->episode);
    EXPECT_TRUE(IsTrackRow(row));
  }
  // One millisecond more than the track above tips the rounding from 225 to 226 seconds.
  EXPECT_EQ(SearchTrackRow(Track("Long", 225500, {Artist("Ada")})).Desc, "Ada - 3m46s");
}

TEST(TuiRows, RecordsWithoutArtistsStillMakeReadableRows) {
  // With no artist to name, the " - " separator goes too and the duration stands alone.
  EXPECT_EQ(SearchTrackRow(Track("Lonely", 45000, {})).Desc, "45s");
  spotify::Track no_list = Track("Bare", 45000, {});
  // Now the list is absent instead of empty. Both must give the same text, and the kept artist
  // name is an empty string.
  no_list.artists.reset();
  EXPECT_EQ(SearchTrackRow(no_list).Desc, "45s");
  EXPECT_EQ(RecordOf<TrackEntry>(SearchTrackRow(no_list))->artist_name, "");

  spotify::SavedAlbum saved;
  saved.album.name = "Anonymous";
  // This album has no tracks page, so the count in the description comes from total_tracks.
  saved.album.total_tracks = 9;
  EXPECT_EQ(SavedAlbumRow(saved).Desc, "9 tracks");
  saved.album.total_tracks = 1;
  EXPECT_EQ(SavedAlbumRow(saved).Desc, "1 track") << "singular for one";
  spotify::SimplifiedAlbum album;
  album.name = "Nobody's";
  album.album_type = "single";
  album.release_date = "2001";
  album.release_date_precision = "year";
  // Without artists the " by ..." part is dropped and the album type stands alone; the search row
  // likewise shrinks to the date.
  EXPECT_EQ(ArtistAlbumRow(album).Desc, "single");
  EXPECT_EQ(SearchAlbumRow(album).Desc, "2001");
}

TEST(TuiRows, PlaylistEntriesThatAreNoTrack) {
  spotify::PlaylistItem episode_entry;
  spotify::Episode episode;
  episode.name = "Talk";
  episode.uri = "spotify:episode:talk";
  // 1800000 ms is 1800 s, shown as "30m0s". The word "episode" takes the place an artist has in a
  // track's description.
  episode.duration_ms = 1800000;
  episode_entry.item = episode;
  const MainItem episode_row = PlaylistItemRow(episode_entry);
  EXPECT_EQ(episode_row.Name, "Talk");
  EXPECT_EQ(episode_row.Desc, "episode - 30m0s");
  EXPECT_EQ(episode_row.ID, "");
  EXPECT_EQ(EntryUri(episode_row), "spotify:episode:talk") << "it can be queued and added to a playlist";
  EXPECT_FALSE(IsTrackRow(episode_row)) << "but it is no track: no artist, album or song radio";

  // An entry holding neither a track nor an episode still becomes a row, under a placeholder name.
  // Its URI is empty, so code acting on rows must be ready for an entry with nothing to queue.
  const MainItem gone = PlaylistItemRow(spotify::PlaylistItem{});
  EXPECT_EQ(gone.Name, "Unavailable item");
  EXPECT_EQ(EntryUri(gone), "");
  EXPECT_FALSE(IsTrackRow(gone));
}

TEST(TuiRows, AlbumRows) {
  spotify::SavedAlbum saved;
  saved.album.name = "Blue";
  saved.album.id = "blue-id";
  saved.album.artists = std::vector<spotify::SimplifiedArtist>{Artist("Joni")};
  saved.album.total_tracks = 3;
  saved.album.tracks = spotify::Paging<spotify::SimplifiedTrack>{};
  // The two counts differ on purpose: total_tracks says 3 and the page says 10. The page's total
  // wins when there is one.
  saved.album.tracks->total = 10;
  const MainItem row = SavedAlbumRow(saved);
  EXPECT_EQ(row.Name, "Blue");
  EXPECT_EQ(row.Desc, "Joni, 10 tracks") << "the total of the album's tracks page";
  EXPECT_EQ(row.ID, "blue-id");
  // A saved album is held in its simplified form, so the lookup asks for SimplifiedAlbum and not
  // for the full album type.
  ASSERT_NE(RecordOf<spotify::SimplifiedAlbum>(row), nullptr);
  EXPECT_EQ(RecordOf<spotify::SimplifiedAlbum>(row)->name, "Blue");

  spotify::SimplifiedAlbum album = spotify::Simplified(saved.album);
  album.album_type = "compilation";
  album.release_date = "2019-04-12";
  album.release_date_precision = "day";
  // The same album is described differently by list: the artist's list gives type and artist, the
  // search results give artist and date.
  EXPECT_EQ(ArtistAlbumRow(album).Desc, "compilation by Joni");
  EXPECT_EQ(SearchAlbumRow(album).Desc, "Joni, 2019-04-12");
  album.release_date = "2019-04";
  album.release_date_precision = "month";
  EXPECT_EQ(SearchAlbumRow(album).Desc, "Joni, 2019-04");
}

TEST(TuiRows, ArtistRowsWithAndWithoutGenres) {
  spotify::Artist artist;
  artist.name = "Ada";
  artist.id = "ada-id";
  artist.followers = spotify::Followers{.href = std::nullopt, .total = 1234};
  artist.genres = std::vector<std::string>{"jazz", "free jazz"};
  artist.popularity = 67;
  MainItem row = ArtistRow(artist);
  EXPECT_EQ(row.Desc, "1234 followers, genres: jazz, free jazz, popularity: 67");
  EXPECT_EQ(row.ID, "ada-id");
  EXPECT_NE(RecordOf<spotify::SimplifiedArtist>(row), nullptr);

  // An empty genre list removes the whole "genres:" part, label included, and not just the names
  // after it.
  artist.genres = std::vector<std::string>{};
  EXPECT_EQ(ArtistRow(artist).Desc, "1234 followers, popularity: 67");
  artist.followers = spotify::Followers{.href = std::nullopt, .total = 1};
  EXPECT_EQ(ArtistRow(artist).Desc, "1 follower, popularity: 67");
  // With followers, genres and popularity all absent nothing is left to join, and the description
  // falls back to the plain word "artist".
  artist.genres.reset();
  artist.followers.reset();
  artist.popularity.reset();
  // Members a restricted application does not get are left out, not shown as 0.
  EXPECT_EQ(ArtistRow(artist).Desc, "artist");
}

TEST(TuiRows, DeviceAndPlaylistRows) {
  spotify::Device device;
  device.name = "Kitchen";
  device.id = "abc";
  device.type = "Speaker";
  device.volume_percent = 30;
  EXPECT_EQ(DeviceRow(device).Desc, "Speaker, volume 30%");
  device.is_active = true;
  EXPECT_EQ(DeviceRow(device).Desc, "Speaker, volume 30%, playing now");
  // A restricted device without volume control loses its volume part even though volume_percent is
  // still 30. "playing now" stays last.
  device.supports_volume = false;
  device.is_restricted = true;
  EXPECT_EQ(DeviceRow(device).Desc, "Speaker, cannot be controlled, playing now");
  EXPECT_EQ(DeviceRow(device).FilterValue(), "KitchenSpeaker, cannot be controlled, playing now");
  // The device does have the id "abc", but the row's ID stays empty; code that needs the device id
  // cannot take it from there.
  EXPECT_EQ(DeviceRow(device).ID, "");

  spotify::SimplifiedPlaylist playlist;
  playlist.name = "Road Trip";
  playlist.description = "Windows <b>down</b>";
  const MainItem row = PlaylistRow(playlist);
  EXPECT_EQ(row.Desc, "Windows <b>down</b>") << "as the service gives it";
  EXPECT_EQ(row.ID, "");
  EXPECT_NE(RecordOf<spotify::SimplifiedPlaylist>(row), nullptr);

  // A playlist the service did not give still gets a named row, but it carries monostate, so there
  // is no record behind it to act on.
  const MainItem hidden = PlaylistRow(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(hidden.SpotifyItem));
  EXPECT_FALSE(hidden.Name.empty());
}

TEST(TuiRows, TrackRowsKeepOnlyWhatTheyShowSortByAndActOn) {
  spotify::Track track;
  track.name = "Song";
  track.id = "t1";
  track.uri = "spotify:track:t1";
  track.duration_ms = 61000;
  track.external_urls = spotify::ExternalUrls{{"spotify", "https://open.spotify.com/track/t1"}};
  track.artists = std::vector<spotify::SimplifiedArtist>{{.href = "https://api/artists/a1", .id = "a1", .name = "Ada"},
                                                         {.id = "b2", .name = "Bo"}};
  track.preview_url = "https://p.scdn.co/mp3-preview/long-address";
  track.album = spotify::SimplifiedAlbum{.id = "al1", .images = std::vector<spotify::Image>(3), .name = "Album"};
  spotify::PlaylistItem item;
  item.item = track;
  item.added_at = "2024-01-01T00:00:00Z";
  const MainItem row = PlaylistItemRow(item);
  const TrackEntry* kept = RecordOf<TrackEntry>(row);
  ASSERT_NE(kept, nullptr);
  // The kept uri is empty, as checked below, so EntryUri builds this one from the id:
  // "spotify:track:" followed by "t1".
  EXPECT_EQ(EntryUri(row), "spotify:track:t1");
  EXPECT_EQ(RowLink(row), "https://open.spotify.com/track/t1");
  EXPECT_EQ(kept->uri, "") << "the usual URI follows from the id";
  // Here the link ends in the id, so it can be rebuilt and is not stored. Compare the track named
  // "Song" with id "Song-id" above, whose link has to be kept.
  EXPECT_EQ(kept->link, "") << "so does the usual link";
  EXPECT_EQ(kept->artist_id, "a1");
  EXPECT_EQ(kept->artist_name, "Ada");
  EXPECT_EQ(kept->album_id, "al1");
  EXPECT_EQ(kept->album_name, "Album");
  // The added date is kept as seconds since 1970 in UTC: 19723 days of 86400 seconds make
  // 1704067200.
  EXPECT_EQ(kept->added_at, 1704067200);
  EXPECT_EQ(kept->duration_ms, 61000);
  EXPECT_EQ(row.Desc, "Ada - 1m1s");

  // Without a link from the service, none is made up.
  track.external_urls.reset();
  // The item holds its own copy of the track, so a change to track shows up only after assigning
  // it again.
  item.item = track;
  // The id alone must not bring a link back, while the URI on the next line is still built from
  // it.
  EXPECT_EQ(RowLink(PlaylistItemRow(item)), "");
  EXPECT_EQ(EntryUri(PlaylistItemRow(item)), "spotify:track:t1");

  // A local file: no id, no link, no album on Spotify; still a track that keeps its place.
  spotify::Track local;
  local.name = "Demo";
  // With no id to build from, this URI can only come from the record, so the row has to store it.
  local.uri = "spotify:local:Me:Tape:Demo:180";
  local.is_local = true;
  item.item = local;
  const MainItem local_row = PlaylistItemRow(item);
  EXPECT_EQ(local_row.ID, "");
  EXPECT_EQ(EntryUri(local_row), "spotify:local:Me:Tape:Demo:180");
  EXPECT_EQ(RowLink(local_row), "");
  EXPECT_TRUE(IsTrackRow(local_row));

  // An episode keeps its own URI and link.
  spotify::Episode episode;
  episode.name = "Talk";
  episode.id = "e1";
  episode.uri = "spotify:episode:e1";
  episode.external_urls = spotify::ExternalUrls{{"spotify", "https://open.spotify.com/episode/e1"}};
  item.item = episode;
  const MainItem episode_row = PlaylistItemRow(item);
  // An episode must not go through the track rule, which would turn the id "e1" into
  // "spotify:track:e1".
  EXPECT_EQ(EntryUri(episode_row), "spotify:episode:e1");
  EXPECT_EQ(RowLink(episode_row), "https://open.spotify.com/episode/e1");
}

TEST(TuiRows, EveryRowWithALinkGivesItsOwn) {
  spotify::SimplifiedAlbum album;
  album.name = "Blue";
  album.id = "blue-id";
  album.external_urls = spotify::ExternalUrls{{"spotify", "https://open.spotify.com/album/blue-id"}};
  spotify::Artist artist;
  artist.name = "Ada";
  artist.id = "ada-id";
  artist.external_urls = spotify::ExternalUrls{{"spotify", "https://open.spotify.com/artist/ada-id"}};
  spotify::SimplifiedPlaylist playlist;
  playlist.name = "Road Trip";
  playlist.external_urls = spotify::ExternalUrls{{"spotify", "https://open.spotify.com/playlist/rt"}};
  EXPECT_EQ(RowLink(ArtistAlbumRow(album)), "https://open.spotify.com/album/blue-id");
  EXPECT_EQ(RowLink(ArtistRow(artist)), "https://open.spotify.com/artist/ada-id");
  EXPECT_EQ(RowLink(PlaylistRow(playlist)), "https://open.spotify.com/playlist/rt");
  album.external_urls.reset();
  EXPECT_EQ(RowLink(ArtistAlbumRow(album)), "") << "none given, none made up";
  // Rows for devices, hidden playlists and the new-playlist entry have no link to give, and asking
  // them must yield an empty string.
  EXPECT_EQ(RowLink(DeviceRow(spotify::Device{})), "");
  EXPECT_EQ(RowLink(PlaylistRow(std::nullopt)), "");
  EXPECT_EQ(RowLink(NewPlaylistRow()), "");
}

TEST(TuiHelp, ShortAndFullListsComeFromTheKeyTable) {
  std::vector<std::string> full, short_only;
  for (const KeyRow& row : KeyTable()) {
    // A row without a help key may still have keys bound; it is only left out of both help lists.
    // The lists are compared in order, so help follows the order of the table.
    if (row.help_key.empty()) continue;
    full.push_back(row.help_key + " " + row.help);
    if (row.short_help) short_only.push_back(row.help_key + " " + row.help);
  }
  auto shown = [](const std::vector<term::KeyBinding>& bindings) {
    std::vector<std::string> out;
    for (const auto& b : bindings) out.push_back(b.help_key + " " + b.help_desc);
    return out;
  };
  EXPECT_EQ(shown(FullHelpKeys()), full);
  EXPECT_EQ(shown(ShortHelpKeys()), short_only);
  // Spelled out literally, so changing which rows are marked for the short help, or their wording,
  // means changing this line as well.
  EXPECT_EQ(shown(ShortHelpKeys()), (std::vector<std::string>{"enter open/play", "esc back", "s search", "q quit"}));
  // Each key acts on one thing only, and the help names the copy key that exists.
  std::set<std::string> keys;
  // insert reports false for a key seen before, so a key repeated within one row or shared by two
  // rows fails here and is printed.
  for (const KeyRow& row : KeyTable())
    for (const std::string& key : row.keys) EXPECT_TRUE(keys.insert(key).second) << key;
  EXPECT_EQ(ActionFor(term::Key("c"), false), Action::kCopy);
  EXPECT_EQ(ActionFor(term::Key("c"), true), std::nullopt) << "typed, c is text";
  // The second argument says whether text is being typed. Plain letters then lose their actions,
  // but ctrl+c has to quit in both states.
  EXPECT_EQ(ActionFor(term::Key("ctrl+c"), true), Action::kQuit);
}

}  // namespace
}  // namespace melko::tui
