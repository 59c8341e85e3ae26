#include "emulator/api.hpp"

namespace melko::emulator {

void AddCatalogueRoutes(std::vector<Route>&) {}

}  // namespace melko::emulator
