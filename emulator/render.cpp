/*
 * Turns the emulator's world into the JSON objects that the Web API answers with: artists, albums,
 * tracks, playlists, users, devices and pages of them. Simplified forms come first and the full
 * forms add members to them, while playlists share a common base. A FieldFilter runs down through
 * artists, albums, tracks and playlist items so that dropped members need not be built, and
 * w.business() decides whether members of the wider answer appear. The functions only read the
 * world, and made-up details such as image addresses and follower counts come from stable hashes,
 * so repeated answers agree.
 */
#include "emulator/render.hpp"

#include <cstdio>
#include <cstdlib>

#include "emulator/http.hpp"
#include "emulator/images.hpp"

namespace melko::emulator {
namespace {

constexpr const char* kMarkets[] = {"AT", "CA", "DE", "FI", "FR", "GB", "JP", "SE", "US"};

Json Markets() {
  Json m = Json::array();
  for (const char* c : kMarkets) m.push_back(c);
  return m;
}

// Zero padding keeps the width at 16 digits, so 255 ends in "ff" after fourteen zeros; the
// buffer's 17th byte is for the terminator.
std::string Hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Passes on only whole seconds and always writes the time in UTC.
std::string FormatTime(const WallTime& t) { return FormatRfc3339(WallTime{t.unix_seconds, 0}, Zone::Utc); }

// Builds an object member by member, each only when `keep` keeps it: an answer narrowed by a `fields`
// filter need not build what the filter drops.
class Members {
 public:
  // The filter is held by reference, so it must live until Take is called.
  explicit Members(const FieldFilter& keep) : keep_(keep) {}
  // Member `name`, made by `make()` when it is kept.
  template <class Make>
  void Put(const char* name, Make make) {
    // `make` runs only for a kept member, so costly values belong inside the callable and not in
    // its captures.
    if (keep_.Keeps(name)) out_[name] = make();
  }
  // Member `name`, made by `make(filter)` with what the filter keeps of it.
  template <class Make>
  void PutNarrowed(const char* name, Make make) {
    if (const auto sub = keep_.Member(name)) out_[name] = make(*sub);
  }
  // Moves the object out, so a Members is finished after this call.
  Json Take() { return std::move(out_); }

 private:
  const FieldFilter& keep_;
  Json out_ = Json::object();
};

}  // namespace

// Joins without adding a slash: `path` comes without a leading one, and api_base has to end with
// its own.
std::string Href(const World& w, const std::string& path) { return w.api_base + path; }

Json ExternalUrls(const std::string& kind, const std::string& id) {
  return {{"spotify", "https://open.spotify.com/" + kind + "/" + id}};
}

std::string ImageBase(const World& w) {
  // The images live beside the Web API, as the service's live on a host of their own.
  std::string base = w.api_base;
  const std::string api = "/v1/";
  // The size test comes first, because a base shorter than "/v1/" would make the subtraction wrap
  // and compare throw. A base with another ending is kept whole.
  if (base.size() >= api.size() && base.compare(base.size() - api.size(), api.size(), api) == 0)
    base.resize(base.size() - api.size());
  return base + kImagePrefix;
}

// The address depends only on `key`, so an object shows the same image in each answer. Callers put
// the kind before the id, as in "album:" or "artist:", so that equal ids of different kinds do not
// share one.
Json Images(const World& w, const std::string& key, bool square_sizes) {
  // Two hashes of the same key with different seeds make 32 hex digits.
  const std::string base = ImageBase(w) + "ab67616d0000" + Hex(StableHash(key)) + Hex(StableHash(key, 7));
  Json images = Json::array();
  // One image of unknown size, the form used for playlist covers.
  if (!square_sizes) {
    images.push_back({{"url", base}, {"height", nullptr}, {"width", nullptr}});
    return images;
  }
  // The size is the end of the address itself, so the three entries differ only in their last
  // digits.
  for (int size : {640, 300, 64})
    images.push_back({{"url", base + std::to_string(size)}, {"height", size}, {"width", size}});
  return images;
}

Json SimplifiedArtist(const World& w, const CatalogueArtist& a, const FieldFilter& keep) {
  Members j(keep);
  j.Put("external_urls", [&] { return ExternalUrls("artist", a.id); });
  j.Put("href", [&] { return Json(Href(w, "artists/" + a.id)); });
  j.Put("id", [&] { return Json(a.id); });
  j.Put("name", [&] { return Json(a.name); });
  j.Put("type", [] { return Json("artist"); });
  j.Put("uri", [&] { return Json("spotify:artist:" + a.id); });
  return j.Take();
}

Json FullArtist(const World& w, const CatalogueArtist& a) {
  Json j = SimplifiedArtist(w, a);
  // Added to the simplified form directly, without a filter, as this function takes none.
  j["images"] = Images(w, "artist:" + a.id, true);
  j["genres"] = a.genres;
  if (w.business()) {
    j["followers"] = {{"href", nullptr}, {"total", a.followers}};
    j["popularity"] = a.popularity;
  }
  return j;
}

static Json ArtistList(const World& w, const std::vector<std::string>& ids, const FieldFilter& keep = {}) {
  Json list = Json::array();
  for (const auto& id : ids) {
    // An id that the catalogue does not know is left out, so the list may be shorter than `ids`.
    if (const auto* a = w.catalogue.FindArtist(id)) list.push_back(SimplifiedArtist(w, *a, keep));
  }
  return list;
}

// `for_artist` names the artist whose albums are being listed, and matters only to album_group.
// That member tells whether the artist is credited on the album or merely appears on it.
Json SimplifiedAlbum(const World& w, const CatalogueAlbum& a, const std::string& for_artist, const FieldFilter& keep) {
  Members j(keep);
  j.Put("album_type", [&] { return Json(a.album_type); });
  // Counts all the album's track ids, even those that FullAlbum leaves for later pages.
  j.Put("total_tracks", [&] { return Json(static_cast<int>(a.track_ids.size())); });
  j.Put("external_urls", [&] { return ExternalUrls("album", a.id); });
  j.Put("href", [&] { return Json(Href(w, "albums/" + a.id)); });
  j.Put("id", [&] { return Json(a.id); });
  j.Put("images", [&] { return Images(w, "album:" + a.id, true); });
  j.Put("name", [&] { return Json(a.name); });
  j.Put("release_date", [&] { return Json(a.release_date); });
  j.Put("release_date_precision", [&] { return Json(a.release_date_precision); });
  j.Put("type", [] { return Json("album"); });
  j.Put("uri", [&] { return Json("spotify:album:" + a.id); });
  j.PutNarrowed("artists", [&](const FieldFilter& sub) { return ArtistList(w, a.artist_ids, sub); });
  if (w.business()) {
    j.Put("available_markets", [] { return Markets(); });
    if (!for_artist.empty()) {
      // Any credited artist counts, not just the first: a single then has group "single", while an
      // album that does not credit the artist gets "appears_on".
      bool own = false;
      for (const auto& id : a.artist_ids) own = own || id == for_artist;
      j.Put("album_group", [&] { return Json(own ? a.album_type : "appears_on"); });
    }
  }
  return j.Take();
}

Json FullAlbum(const World& w, const CatalogueAlbum& a) {
  Json j = SimplifiedAlbum(w, a);
  Json tracks = Json::array();
  // The embedded page stops at 50 tracks, but Paging gets the full count: an album of 60 shows 50
  // and a next link at offset 50.
  const int limit = 50;
  for (std::size_t i = 0; i < a.track_ids.size() && i < static_cast<std::size_t>(limit); ++i) {
    if (const auto* t = w.catalogue.FindTrack(a.track_ids[i])) tracks.push_back(SimplifiedTrack(w, *t));
  }
  j["tracks"] =
      Paging(w, "albums/" + a.id + "/tracks", std::move(tracks), limit, 0, static_cast<int>(a.track_ids.size()));
  // The year is the first four characters, which works for a date of any precision that starts
  // with the year.
  const std::string year = a.release_date.substr(0, 4);
  j["copyrights"] = Json::array({{{"text", "(C) " + year + " " + a.label}, {"type", "C"}},
                                 {{"text", "(P) " + year + " " + a.label}, {"type", "P"}}});
  j["external_ids"] = {{"upc", a.upc}};
  j["genres"] = Json::array();
  if (w.business()) {
    j["label"] = a.label;
    j["popularity"] = a.popularity;
  }
  return j;
}

Json SimplifiedTrack(const World& w, const CatalogueTrack& t, const FieldFilter& keep) {
  Members j(keep);
  j.PutNarrowed("artists", [&](const FieldFilter& sub) { return ArtistList(w, t.artist_ids, sub); });
  j.Put("disc_number", [&] { return Json(t.disc_number); });
  j.Put("duration_ms", [&] { return Json(t.duration_ms); });
  j.Put("explicit", [&] { return Json(t.is_explicit); });
  j.Put("external_urls", [&] { return ExternalUrls("track", t.id); });
  j.Put("href", [&] { return Json(Href(w, "tracks/" + t.id)); });
  j.Put("id", [&] { return Json(t.id); });
  j.Put("name", [&] { return Json(t.name); });
  j.Put("preview_url", [] { return Json(nullptr); });
  j.Put("track_number", [&] { return Json(t.track_number); });
  j.Put("type", [] { return Json("track"); });
  j.Put("uri", [&] { return Json("spotify:track:" + t.id); });
  // Always false here, since local files are built by LocalTrack and never reach this function.
  j.Put("is_local", [] { return Json(false); });
  if (w.business()) j.Put("available_markets", [] { return Markets(); });
  return j.Take();
}

Json FullTrack(const World& w, const CatalogueTrack& t, const FieldFilter& keep) {
  Json j = SimplifiedTrack(w, t, keep);
  // Keeps is tested before Member is dereferenced, because Member gives nothing for a dropped
  // name. A track whose album is not in the catalogue has no album member at all.
  if (const auto* album = w.catalogue.FindAlbum(t.album_id); album != nullptr && keep.Keeps("album"))
    j["album"] = SimplifiedAlbum(w, *album, "", *keep.Member("album"));
  if (keep.Keeps("external_ids")) j["external_ids"] = {{"isrc", t.isrc}};
  if (w.business() && keep.Keeps("popularity")) j["popularity"] = t.popularity;
  return j;
}

// An unknown track becomes a JSON null, not an error, so callers must be ready for a value that is
// no object.
Json TrackForUri(const World& w, const std::string& uri, const FieldFilter& keep) {
  const auto* t = w.catalogue.FindTrack(TrackIdOf(uri));
  return t == nullptr ? Json(nullptr) : FullTrack(w, *t, keep);
}

// The emulated user's name comes from the options. Others are known only as playlist owners, so
// the first playlist of theirs supplies the name, and a user without one is shown by id.
std::string UserDisplayName(const World& w, const std::string& user_id) {
  if (user_id == w.user_id()) return w.options.user_name;
  for (const auto& p : w.catalogue.playlists()) {
    if (p.owner_id == user_id) return p.owner_name;
  }
  return user_id;
}

// Carries no display name, which is the form added_by needs; PlaylistOwner and PublicUser add the
// name themselves.
Json PlaylistUser(const World& w, const std::string& user_id) {
  return {{"external_urls", ExternalUrls("user", user_id)},
          {"href", Href(w, "users/" + user_id)},
          {"id", user_id},
          {"type", "user"},
          {"uri", "spotify:user:" + user_id}};
}

Json PlaylistOwner(const World& w, const std::string& user_id, const std::string& name) {
  Json j = PlaylistUser(w, user_id);
  j["display_name"] = name;
  return j;
}

// The members common to both playlist forms. It leaves out items, because SimplifiedPlaylist puts
// a link and a count there and FullPlaylist a page of entries.
static Json PlaylistBase(const World& w, const Playlist& p) {
  return {{"collaborative", p.collaborative},
          {"description", p.description},
          {"external_urls", ExternalUrls("playlist", p.id)},
          {"href", Href(w, "playlists/" + p.id)},
          {"id", p.id},
          {"images", p.items.empty() ? Json::array() : Images(w, "playlist:" + p.id, false)},
          {"name", p.name},
          {"owner", PlaylistOwner(w, p.owner_id, p.owner_name)},
          {"public", p.is_public},
          {"snapshot_id", w.SnapshotId(p)},
          {"type", "playlist"},
          {"uri", "spotify:playlist:" + p.id},
          {"primary_color", nullptr}};
}

Json SimplifiedPlaylist(const World& w, const Playlist& p) {
  Json j = PlaylistBase(w, p);
  const int total = static_cast<int>(p.items.size());
  j["items"] = {{"href", Href(w, "playlists/" + p.id + "/items")}, {"total", total}};
  // The older name of the counter comes only to applications that still have the older forms.
  if (w.business()) j["tracks"] = {{"href", Href(w, "playlists/" + p.id + "/tracks")}, {"total", total}};
  return j;
}

// spotify:local:<artist>:<album>:<title>:<seconds>, as the service shows a local file.
static Json LocalTrack(const std::string& uri) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = uri.find(':', start);
    // Decoding comes after the split, so an encoded colon within a title stays part of that title.
    parts.push_back(UrlDecode(uri.substr(start, colon == std::string::npos ? std::string::npos : colon - start), true));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Makes parts[2] to parts[5] readable whatever the URI held: missing parts become empty texts
  // and those past the sixth are dropped.
  parts.resize(6);
  // A local file has no page on the service, so its links, ids and images are null or empty.
  const Json none_urls = Json::object();
  return {{"album",
           {{"album_type", nullptr},
            {"artists", Json::array()},
            {"available_markets", Json::array()},
            {"external_urls", none_urls},
            {"href", nullptr},
            {"id", nullptr},
            {"images", Json::array()},
            {"name", parts[3]},
            {"release_date", nullptr},
            {"release_date_precision", nullptr},
            {"type", "album"},
            {"uri", nullptr}}},
          {"artists", Json::array({{{"external_urls", none_urls},
                                    {"href", nullptr},
                                    {"id", nullptr},
                                    {"name", parts[2]},
                                    {"type", "artist"},
                                    {"uri", nullptr}}})},
          {"available_markets", Json::array()},
          {"disc_number", 0},
          {"duration_ms", std::atoi(parts[5].c_str()) * 1000},
          {"explicit", false},
          {"external_ids", Json::object()},
          {"external_urls", none_urls},
          {"href", nullptr},
          {"id", nullptr},
          {"is_local", true},
          {"name", parts[4]},
          {"popularity", 0},
          {"preview_url", nullptr},
          {"track_number", 0},
          {"type", "track"},
          {"uri", uri}};
}

// Made up from the id alone without a look at the catalogue, so any episode id gets an answer. The
// id must have at least 11 characters, or substr(11) throws. The show's id is the episode's with
// its first 11 characters moved to the end, which makes it differ from the episode's yet stay the
// same on each read.
static Json Episode(const World& w, const std::string& id) {
  return {{"audio_preview_url", nullptr},
          {"description", "An episode"},
          {"html_description", "<p>An episode</p>"},
          {"duration_ms", 1800000},
          {"explicit", false},
          {"external_urls", ExternalUrls("episode", id)},
          {"href", Href(w, "episodes/" + id)},
          {"id", id},
          {"images", Images(w, "episode:" + id, true)},
          {"is_externally_hosted", false},
          {"is_playable", true},
          {"languages", {"en"}},
          {"name", "Episode " + id.substr(0, 6)},
          {"release_date", "2026-01-05"},
          {"release_date_precision", "day"},
          {"type", "episode"},
          {"uri", "spotify:episode:" + id},
          {"show", {{"id", id.substr(11) + id.substr(0, 11)}, {"name", "A show"}, {"type", "show"}}}};
}

// Only catalogue tracks are narrowed while they are built. Local files and episodes come back
// whole, so a caller with a filter must still apply it, as PlaylistItemJson does.
Json ItemForUri(const World& w, const std::string& uri, const FieldFilter& keep) {
  if (uri.rfind("spotify:local:", 0) == 0) return LocalTrack(uri);
  // 16 is the length of "spotify:episode:", which leaves the bare id.
  if (uri.rfind("spotify:episode:", 0) == 0) return Episode(w, uri.substr(16));
  return TrackForUri(w, uri, keep);
}

Json PlaylistItemJson(const World& w, const PlaylistItem& item, const FieldFilter& keep) {
  // Built member by member, and only the members the filter keeps: most reads ask for a few.
  Members out(keep);
  // "track" and "item" are two names for the same record, and a filter may keep either, both or
  // neither.
  const auto track_filter = keep.Member("track");
  const auto item_filter = keep.Member("item");
  Json track;
  if (track_filter || item_filter) {
    // One record serves both members: built for what either keeps.
    const FieldFilter& wanted = item_filter && track_filter ? FieldFilter()
                                : item_filter               ? *item_filter
                                                            : *track_filter;
    // With both names kept, the record is built with a default filter and each name is narrowed on
    // its own below. The conditional yields a temporary in that case, which the const reference
    // keeps alive until the end of this block.
    track = ItemForUri(w, item.uri, wanted);
    // A track missing from the catalogue is null here and must stay so; setting members on it
    // would turn it into an object.
    if (track.is_object()) {
      track["episode"] = track["type"] == "episode";
      track["track"] = track["type"] == "track";
    }
  }
  out.Put("added_at", [&] { return Json(FormatTime(item.added_at)); });
  out.Put("added_by", [&] { return PlaylistUser(w, item.added_by); });
  out.Put("is_local", [&] { return Json(item.uri.rfind("spotify:local:", 0) == 0); });
  out.Put("primary_color", [] { return Json(nullptr); });
  out.Put("video_thumbnail", [] { return Json{{"url", nullptr}}; });
  Json j = out.Take();
  // The order matters: the item is taken from a copy while the record is still whole, and only
  // then may the next line move it away.
  if (item_filter && track_filter) j["item"] = item_filter->Apply(track);
  if (track_filter) j["track"] = track_filter->Apply(std::move(track));
  if (item_filter && !track_filter) j["item"] = item_filter->Apply(std::move(track));
  return j;
}

Json FullPlaylist(const World& w, const Playlist& p, bool with_items) {
  Json j = PlaylistBase(w, p);
  j["followers"] = {{"href", nullptr}, {"total", p.followers}};
  if (with_items) {
    // At most 100 entries are embedded; the total still counts all of them, so Paging links to the
    // rest.
    const int limit = 100;
    Json items = Json::array();
    for (std::size_t i = 0; i < p.items.size() && i < static_cast<std::size_t>(limit); ++i) {
      items.push_back(PlaylistItemJson(w, p.items[i]));
    }
    const int total = static_cast<int>(p.items.size());
    // The older member takes a copy of the entries and has to come first, since the next line
    // moves them out.
    if (w.business()) j["tracks"] = Paging(w, "playlists/" + p.id + "/tracks", items, limit, 0, total);
    j["items"] = Paging(w, "playlists/" + p.id + "/items", std::move(items), limit, 0, total);
  }
  return j;
}

// The emulated user's own profile. The account id is a hash of the user id cut to at most nine
// digits, so it stays the same between runs.
Json PrivateUser(const World& w) {
  Json j = {{"display_name", w.options.user_name},
            {"external_urls", ExternalUrls("user", w.user_id())},
            {"href", Href(w, "users/" + w.user_id())},
            {"id", w.user_id()},
            {"images", Json::array()},
            {"type", "user"},
            {"uri", "spotify:user:" + w.user_id()},
            {"account_id", "acc" + std::to_string(StableHash(w.user_id()) % 1000000000ULL)}};
  if (w.business()) {
    j["country"] = "SE";
    j["email"] = w.user_id() + "@example.org";
    j["explicit_content"] = {{"filter_enabled", false}, {"filter_locked", false}};
    j["followers"] = {{"href", nullptr}, {"total", 12}};
    // The one member here that follows the world's premium switch.
    j["product"] = w.premium ? "premium" : "free";
  }
  return j;
}

Json PublicUser(const World& w, const std::string& user_id) {
  Json j = PlaylistUser(w, user_id);
  j["display_name"] = UserDisplayName(w, user_id);
  j["images"] = Json::array();
  // A made-up count from 0 to 499 that stays the same for a given user id.
  j["followers"] = {{"href", nullptr}, {"total", static_cast<int>(StableHash(user_id) % 500)}};
  return j;
}

// A device without a set volume reports null and not 0, which would mean muted.
Json DeviceJson(const DeviceSetup& d) {
  return {{"id", d.id},
          {"is_active", d.is_active},
          {"is_private_session", d.is_private_session},
          {"is_restricted", d.is_restricted},
          {"name", d.name},
          {"supports_volume", d.supports_volume},
          {"type", d.type},
          {"volume_percent", d.volume_percent ? Json(*d.volume_percent) : Json(nullptr)}};
}

// Wraps entries that the caller has already cut to the page; only the links and counts are worked
// out here. `extra` is added to each link as it stands, so it must bring its own "&".
Json Paging(const World& w, const std::string& path, Json items, int limit, int offset, int total,
            const std::string& extra) {
  auto link = [&](int at) {
    return Href(w, path) + "?offset=" + std::to_string(at) + "&limit=" + std::to_string(limit) + extra;
  };
  // With 120 entries and limit 50, offset 50 links on to 100 and back to 0, while offset 100 has
  // no next page because 150 is past the total.
  Json next = offset + limit < total ? Json(link(offset + limit)) : Json(nullptr);
  // A page that starts less than one limit in links back to 0 rather than to a negative offset.
  Json previous = offset > 0 ? Json(link(offset > limit ? offset - limit : 0)) : Json(nullptr);
  return {{"href", link(offset)}, {"items", std::move(items)}, {"limit", limit}, {"next", next},
          {"offset", offset},     {"previous", previous},      {"total", total}};
}

}  // namespace melko::emulator
