// Which of the sizes the service offers to fetch for an area.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "spotify/records/common.hpp"

namespace melko::cover {

// The address of the smallest image at least `pixels` wide (and high), else of the largest; an
// image of no stated size counts as large. nullopt when there is none.
std::optional<std::string> ChooseImage(const std::vector<spotify::Image>& images, int pixels);

// The pixels an area of `columns` x `rows` cells needs, at a usual cell of 10 x 20 pixels (a
// square cover in a square of cells as wide as twice its height).
int PixelsFor(int columns, int rows);

}  // namespace melko::cover
