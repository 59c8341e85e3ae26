#include "emulator/api.hpp"

namespace melko::emulator {

void AddLibraryRoutes(std::vector<Route>&) {}

}  // namespace melko::emulator
