// melko-mpris: what `melko mpris` becomes. It runs melko's command line with the D-Bus service
// linked in; melko starts it as `melko-mpris [--verbose] mpris`.
#include "cmd/root.hpp"

int main(int argc, char** argv) { return melko::cmd::Execute("mpris", argc, argv); }
