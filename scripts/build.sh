#!/usr/bin/env bash
# Configures and builds the project into build/ (Ninja, ccache) with the build profile of
# scripts/build-profile.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=build-profile.sh
source "$ROOT/scripts/build-profile.sh"
BUILD_DIR="${TQ_BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja "${TQ_CONFIGURE_ARGS[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
