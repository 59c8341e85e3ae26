/*
 * Hands the command line to Execute and exits with its result.
 */
#include "cmd/root.hpp"

int main(int argc, char** argv) { return melko::cmd::Execute("tui", argc, argv); }
