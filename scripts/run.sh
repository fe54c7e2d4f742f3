#!/usr/bin/env bash
# Sets up and builds the system, then runs the main job. Until the desktop application
# exists, the main job lists what is built with the version record of each library.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
BUILD_DIR="${TQ_BUILD_DIR:-$ROOT/build}"
echo "Libraries:"
find "$BUILD_DIR/lib" -maxdepth 1 -name 'libtq_*.so' -printf '  %f\n' | sort
echo "Programs:"
find "$BUILD_DIR/bin" -maxdepth 1 -type f -perm -u+x ! -name '*_tests' ! -name '*_bench' ! -name '*_probe' -printf '  %f\n' | sort
if [ -x "$BUILD_DIR/bin/tq_versions" ]; then
  echo "Version records:"
  "$BUILD_DIR/bin/tq_versions"
fi
