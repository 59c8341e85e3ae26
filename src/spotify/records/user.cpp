/*
 * Reads the account record and the short playlist user record from JSON, and writes the short one
 * back. Members that may be absent are optional in the records, and the encoder writes null for
 * them rather than dropping the key.
 */
#include "spotify/records/user.hpp"

#include "spotify/records/json_encode.hpp"
#include "spotify/records/json_reader.hpp"

namespace melko::spotify {

void from_json(const nlohmann::json& j, PrivateUser& out) {
  const json_reader::ObjectReader r(j);
  r("account_id", out.account_id);
  r("country", out.country);
  r("display_name", out.display_name);
  r("email", out.email);
  r("external_urls", out.external_urls);
  r("followers", out.followers);
  r("href", out.href);
  r("id", out.id);
  r("images", out.images);
  r("product", out.product);
  r("type", out.type);
  r("uri", out.uri);
}

void from_json(const nlohmann::json& j, PlaylistUser& out) {
  const json_reader::ObjectReader r(j);
  r("display_name", out.display_name);
  r("external_urls", out.external_urls);
  r("href", out.href);
  r("id", out.id);
  r("type", out.type);
  r("uri", out.uri);
}

OrderedJson EncodePlaylistUser(const PlaylistUser& user) {
  OrderedJson out = OrderedJson::object();
  // The adder of an item has no display_name, so null is an ordinary value here.
  out["display_name"] = json_encode::ValueOrNull(user.display_name);
  out["external_urls"] = json_encode::MapOrNull(user.external_urls);
  out["href"] = user.href;
  out["id"] = user.id;
  out["type"] = user.type;
  out["uri"] = user.uri;
  return out;
}

}  // namespace melko::spotify
