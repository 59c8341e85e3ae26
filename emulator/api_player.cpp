#include "emulator/api.hpp"

namespace melko::emulator {

void AddPlayerRoutes(std::vector<Route>&) {}

}  // namespace melko::emulator
