// Every Spotify Web API record melko reads or writes, with Decode<T> and DecodeText<T>.
#pragma once

#include "spotify/records/album.hpp"
#include "spotify/records/artist.hpp"
#include "spotify/records/common.hpp"
#include "spotify/records/decode.hpp"
#include "spotify/records/device.hpp"
#include "spotify/records/episode.hpp"
#include "spotify/records/error_object.hpp"
#include "spotify/records/paging.hpp"
#include "spotify/records/player.hpp"
#include "spotify/records/playlist.hpp"
#include "spotify/records/recommendations.hpp"
#include "spotify/records/search.hpp"
#include "spotify/records/simplified_track.hpp"
#include "spotify/records/track.hpp"
#include "spotify/records/user.hpp"
