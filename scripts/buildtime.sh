#!/usr/bin/env bash
# Cold build of the current source tree into a scratch folder, without ccache, and a report
# of what it cost: total core-seconds (sum of every build step in .ninja_log), wall time,
# CPU time, and the twenty slowest translation units.
#
#   scripts/buildtime.sh [cores]       cores to pin the build to (default 2: CPUs 0..cores-1)
#
# The build uses the same profile as scripts/build.sh (TQ_BUILD_TYPE, TQ_CMAKE_ARGS).
# TQ_BUILDTIME_DIR names the scratch folder (default: a new temporary folder, removed after).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORES="${1:-2}"
"$ROOT/scripts/install-deps.sh"

SCRATCH="${TQ_BUILDTIME_DIR:-}"
if [ -z "$SCRATCH" ]; then
  SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/tq-buildtime.XXXXXX")"
  trap 'rm -rf "$SCRATCH"' EXIT
fi
rm -rf "$SCRATCH/build"

export CCACHE_DISABLE=1
# shellcheck source=build-profile.sh
source "$ROOT/scripts/build-profile.sh"
cmake -S "$ROOT" -B "$SCRATCH/build" -G Ninja "${TQ_CONFIGURE_ARGS[@]}" >/dev/null

CPUS="0-$((CORES - 1))"
START=$(date +%s.%N)
/usr/bin/time -f '%U %S' -o "$SCRATCH/cpu.txt" taskset -c "$CPUS" ninja -C "$SCRATCH/build" -j"$CORES" >"$SCRATCH/ninja.out" || {
  tail -50 "$SCRATCH/ninja.out"; exit 1; }
END=$(date +%s.%N)

/usr/bin/python3 - "$SCRATCH/build/.ninja_log" "$START" "$END" "$SCRATCH/cpu.txt" "$CORES" "$ROOT" <<'EOF'
import sys
log, start, end, cpu, cores, root = sys.argv[1:]
# One record per output; a command with several outputs (a link and its test listing) is
# counted once, and a rebuilt output counts its last record.
last = {}
for line in open(log):
    if line.startswith('#'):
        continue
    s, e, _, out, h = line.rstrip('\n').split('\t')
    last[out] = (int(s), int(e), h)
commands = {}
for out, (s, e, h) in last.items():
    commands.setdefault((s, e, h), (out, (e - s) / 1000.0))
steps = dict(commands.values())
user, sysc = (float(x) for x in open(cpu).read().split()[-2:])
units = sorted(((t, o) for o, t in steps.items() if o.endswith('.o')), reverse=True)
print(f"cold build on {cores} cores: {len(units)} translation units, {len(steps)} steps")
print(f"  core-seconds (sum of steps): {sum(steps.values()):8.1f}")
print(f"  compile steps only:          {sum(t for t, _ in units):8.1f}")
print(f"  wall time:                   {float(end) - float(start):8.1f} s")
print(f"  CPU time (user + system):    {user + sysc:8.1f} s")
print("twenty slowest translation units (s):")
for t, o in units[:20]:
    name = o.split('.dir/', 1)[-1][:-2] if '.dir/' in o else o
    print(f"  {t:6.1f}  {name}")
EOF
