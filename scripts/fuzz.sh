#!/usr/bin/env bash
# Builds a core fuzzer with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/ and runs it for the given number of seconds (default 180), seeded with valid
# inputs. The second argument names the harness: properties_stream (default; loads and reads
# every value), properties_roundtrip (loads, saves, loads again and compares) or
# property_collection. Not part of CI.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-180}"
HARNESS="${2:-properties_stream}"
case "$HARNESS" in
  properties_stream|properties_roundtrip|property_collection) ;;
  *) echo "unknown harness: $HARNESS" >&2; exit 2 ;;
esac
# clang with the libFuzzer and sanitizer run-times (Debian 12: libclang-rt-14-dev).
if ! command -v clang++ >/dev/null 2>&1 || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi
BUILD_DIR="${TQ_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
export CCACHE_BASEDIR="$ROOT"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTQ_FUZZ=ON -DTQ_SANITIZE=address,undefined -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$BUILD_DIR" --target "tq_core_fuzz_$HARNESS" -j"$(nproc)"
CORPUS="$BUILD_DIR/fuzz-corpus-$HARNESS"
mkdir -p "$CORPUS"
export TQ_FUZZ_SEED_DIR="$CORPUS"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
"$BUILD_DIR/bin/tq_core_fuzz_$HARNESS" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 \
  -print_final_stats=1 "$CORPUS"
