#!/usr/bin/env bash
# Runs the whole test suite (already built) while N busy processes load the
# machine, RUNS times in a row, and prints the wall time and the load of
# each run. Stops at the first run that fails.
#
#   tests/under_load.sh [-n N] [-r RUNS] [-j JOBS]
#
# N busy processes (default: as many as cores; 0 runs the suite with no
# extra load), RUNS consecutive runs (default 3), JOBS tests at a time
# (default ORX_JOBS, else all cores). The build directory is ORX_BUILD
# (default build/). As root the tests run in a private network namespace
# with loopback only, as scripts/test runs them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORX_BUILD:-$root/build}"
busy="$(nproc)"
runs=3
jobs="${ORX_JOBS:-$(nproc)}"

while getopts "n:r:j:h" opt; do
  case "$opt" in
    n) busy="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "no test tree in $build: build first (scripts/test or cmake --build)" >&2
  exit 2
fi

ctest_cmd=(ctest --test-dir "$build" --output-on-failure -j "$jobs")
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 && unshare --net true 2>/dev/null; then
  ctest_cmd=(unshare --net bash -c 'ip link set lo up && exec "$@"' bash "${ctest_cmd[@]}")
fi

load1() { cut -d' ' -f1 /proc/loadavg; }

busy_pids=()
sampler_pid=""
stop_load() {
  local pid
  for pid in "${busy_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${busy_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  busy_pids=()
  if [ -n "$sampler_pid" ]; then
    kill "$sampler_pid" 2>/dev/null || true
    wait "$sampler_pid" 2>/dev/null || true
    sampler_pid=""
  fi
}
trap stop_load EXIT
trap 'exit 130' INT TERM

log_dir="$(mktemp -d "${TMPDIR:-/tmp}/orx_under_load.XXXXXX")"
echo "== $runs run(s) of the suite in $build, $jobs test(s) at a time, $busy busy process(es); logs in $log_dir"

summary=()
for run in $(seq 1 "$runs"); do
  before="$(load1)"
  for _ in $(seq 1 "$busy"); do
    # A plain busy loop: one core's worth of load each, at normal priority.
    bash -c 'while :; do :; done' &
    busy_pids+=($!)
  done
  samples="$log_dir/load_$run.txt"
  : >"$samples"
  ( while :; do load1 >>"$samples"; sleep 5; done ) &
  sampler_pid=$!

  start=$(date +%s.%N)
  status=0
  "${ctest_cmd[@]}" >"$log_dir/run_$run.log" 2>&1 || status=$?
  end=$(date +%s.%N)
  stop_load

  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  stats=$(awk 'NF { n++; s += $1; if ($1 > m) m = $1 } END { if (n) printf "mean %.2f, max %.2f", s / n, m; else print "no samples" }' "$samples")
  line="run $run: wall ${wall} s, load average (1 min) before ${before}, during: $stats, $(grep -E '^[0-9]+% tests passed' "$log_dir/run_$run.log" || echo 'no ctest summary')"
  echo "$line"
  summary+=("$line")
  if [ "$status" -ne 0 ]; then
    echo "== run $run failed; its log: $log_dir/run_$run.log"
    grep -E "^\s+[0-9]+ - |FAIL!|Loc:" "$log_dir/run_$run.log" | head -40 || true
    exit 1
  fi
done

echo "== all $runs run(s) passed"
printf '%s\n' "${summary[@]}"
