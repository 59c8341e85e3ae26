// Sorting a track list: o cycles the order (as the service gives it, title, artist, album, date added,
// duration), O reverses it. The rows keep their place at the service, so that playing still starts at the
// track the user sees selected.
#include <algorithm>
#include <numeric>

#include "tui/model.hpp"

namespace melko::tui {
namespace {

constexpr std::array kOrders = {SortOrder::kService, SortOrder::kTitle,     SortOrder::kArtist,
                                SortOrder::kAlbum,   SortOrder::kDateAdded, SortOrder::kDuration};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// What a row is compared by; rows that are not tracks sort as empty.
struct SortKey {
  std::string text;
  std::int64_t number = 0;
};

SortKey KeyOf(const term::Item& item, SortOrder order) {
  const MainItem* row = item.As<MainItem>();
  if (row == nullptr) return {};
  const TrackEntry* entry = RecordOf<TrackEntry>(*row);
  if (entry == nullptr && order != SortOrder::kTitle) return {};
  switch (order) {
    case SortOrder::kTitle:
      return {Lower(row->Name)};
    case SortOrder::kArtist:
      return {Lower(entry->artist_name)};
    case SortOrder::kAlbum:
      return {Lower(entry->album_name)};
    case SortOrder::kDateAdded:
      return {"", entry->added_at};
    case SortOrder::kDuration:
      return {"", entry->duration_ms};
    case SortOrder::kService:
      break;
  }
  return {};
}

}  // namespace

std::string_view SortName(SortOrder order) {
  switch (order) {
    case SortOrder::kService:
      return "as Spotify gives it";
    case SortOrder::kTitle:
      return "title";
    case SortOrder::kArtist:
      return "artist";
    case SortOrder::kAlbum:
      return "album";
    case SortOrder::kDateAdded:
      return "date added";
    case SortOrder::kDuration:
      return "duration";
  }
  return "";
}

bool IsTrackList(Mode mode) {
  switch (mode) {
    case Mode::kTracks:
    case Mode::kAlbum:
    case Mode::kArtistAlbum:
    case Mode::kPlaylist:
    case Mode::kSearchTracks:
    case Mode::kSearchAlbum:
    case Mode::kSearchArtistAlbum:
    case Mode::kSearchPlaylist:
      return true;
    default:
      return false;
  }
}

void MainModel::CycleSort(bool reverse) {
  if (!IsTrackList(mode)) {
    SetStatus("Only track lists can be sorted");
    return;
  }
  if (reverse) {
    sorting.reversed = !sorting.reversed;
  } else {
    const auto at = std::find(kOrders.begin(), kOrders.end(), sorting.order);
    sorting.order = at + 1 == kOrders.end() ? kOrders.front() : *(at + 1);
  }
  ApplySort();
  SetStatus("Sorted by " + std::string(SortName(sorting.order)) + (sorting.reversed ? ", reversed" : ""));
}

void MainModel::ApplySort() {
  FlushBatch();
  if (!sorting.Active()) {
    if (!listing.places.empty()) {
      list.SetItems(listing.arrival);
      listing.places.clear();
    }
    return;
  }
  const std::vector<term::Item>& rows = listing.arrival.empty() ? list.Items() : listing.arrival;
  if (listing.arrival.empty()) listing.arrival = rows;
  std::vector<int> order(listing.arrival.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<SortKey> keys;
  keys.reserve(order.size());
  for (const term::Item& item : listing.arrival) keys.push_back(KeyOf(item, sorting.order));
  // Equal keys keep the service's order, reversed or not.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const SortKey& x = keys[static_cast<std::size_t>(a)];
    const SortKey& y = keys[static_cast<std::size_t>(b)];
    const bool less = x.text != y.text ? x.text < y.text : x.number < y.number;
    const bool greater = x.text != y.text ? x.text > y.text : x.number > y.number;
    return sorting.reversed ? greater : less;
  });
  // The cursor stays on the row it was on.
  const int selected = Position();
  std::vector<term::Item> sorted;
  sorted.reserve(order.size());
  for (int i : order) sorted.push_back(listing.arrival[static_cast<std::size_t>(i)]);
  list.SetItems(std::move(sorted));
  listing.places = std::move(order);
  for (std::size_t i = 0; i < listing.places.size(); ++i)
    if (listing.places[i] == selected) list.Select(static_cast<int>(i));
}

}  // namespace melko::tui
