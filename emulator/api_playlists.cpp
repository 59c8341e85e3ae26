#include "emulator/api.hpp"

namespace melko::emulator {

void AddPlaylistRoutes(std::vector<Route>&) {}

}  // namespace melko::emulator
