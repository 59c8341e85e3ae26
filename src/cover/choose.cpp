/*
 * Picks which cover image to fetch for a terminal area: PixelsFor turns cells into a pixel side,
 * and ChooseImage looks for the smallest image that reaches it.
 */
#include "cover/choose.hpp"

#include <algorithm>

namespace melko::cover {
namespace {

constexpr int kUnknownSide = 640;  // the service's covers of no stated size are its large ones
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;

int SideOf(const spotify::Image& image) {
  if (!image.width || !image.height) return kUnknownSide;
  return std::min(*image.width, *image.height);
}

}  // namespace

std::optional<std::string> ChooseImage(const std::vector<spotify::Image>& images, int pixels) {
  const spotify::Image* best = nullptr;  // the smallest that fills the area
  const spotify::Image* largest = nullptr;
  for (const spotify::Image& image : images) {
    if (image.url.empty()) continue;
    const int side = SideOf(image);
    if (largest == nullptr || side > SideOf(*largest)) largest = &image;
    // With sides 640, 300 and 64 and 200 pixels wanted, best goes from 640 to 300 and 64 is too
    // small. For 700 pixels best stays null and the 640 is returned.
    if (side >= pixels && (best == nullptr || side < SideOf(*best))) best = &image;
  }
  if (best != nullptr) return best->url;
  if (largest != nullptr) return largest->url;
  return std::nullopt;
}

int PixelsFor(int columns, int rows) { return std::max(columns * kCellWidth, rows * kCellHeight); }

}  // namespace melko::cover
