#!/usr/bin/env bash
# Web API client throughput and connection reuse against the emulator.
set -euo pipefail
build=${1:-build/default}
"$build/bench/client-burst" "${REQUESTS:-2000}"
