#!/usr/bin/env bash
# The terminal framework: the cost of one frame of a long list and the idle CPU of the example.
set -euo pipefail
build=${1:-build/default}
"$build/bench/term/term-bench"
