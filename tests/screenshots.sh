#!/usr/bin/env bash
# Saves PNG screenshots of the tool's windows under Xvfb with the CJK font.
#
#   tests/screenshots.sh [OUTPUT_DIR]
#
# Every test program in the build that has a function named "screenshots"
# is run with only that function, with ORX_SCREENSHOT_DIR set to
# OUTPUT_DIR/<program>; a page shows itself by adding such a function to its
# own test. Default OUTPUT_DIR: <build>/screenshots. The build directory is
# ORX_BUILD (default: build); the programs with such a function and the
# simulator are built first. As root the programs run in a private network
# namespace with loopback only; simulated actuators live on 127.x addresses
# (or in namespaces a program makes inside it).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/common.sh"
build="$ORX_BUILD"
out="${1:-$build/screenshots}"
bin="$build/bin"

command -v xvfb-run >/dev/null 2>&1 || { echo "screenshots: xvfb-run is not installed (package xvfb)" >&2; exit 1; }
# grep reads the whole list: one that stops at the first match ends fc-list
# early, which pipefail counts as a failure.
fc-list 2>/dev/null | grep -i "Noto Sans CJK" >/dev/null \
  || echo "screenshots: warning: fonts-noto-cjk not found, Chinese text may not show" >&2

# scripts/run builds only the tool and the simulator: build the programs that
# take pictures (and the simulator they drive) before looking for them.
targets=(actuator-sim)
for src in "$root"/tests/*/tst_*.cpp; do
  grep -q "void screenshots()" "$src" && targets+=("$(basename "$src" .cpp)")
done
orx_build "${targets[@]}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

programs=()
for exe in "$bin"/tst_*; do
  [ -x "$exe" ] || continue
  if QT_QPA_PLATFORM=offscreen "$exe" -functions 2>/dev/null | grep -qx "screenshots()"; then
    programs+=("$exe")
  fi
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "screenshots: no test program with a screenshots function in $bin" >&2
  exit 1
fi

run_all() {
  local status=0 exe name
  for exe in "${programs[@]}"; do
    name="$(basename "$exe")"
    echo "== $name -> $out/$name"
    env QT_QPA_PLATFORM=xcb ORX_SCREENSHOT_DIR="$out/$name" \
      xvfb-run -a -s "-screen 0 1600x900x24" "$exe" screenshots || status=1
  done
  return $status
}

if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 && unshare --net true 2>/dev/null; then
  export -f run_all
  export out
  unshare --net bash -c 'ip link set lo up && programs=("$@") && run_all' bash "${programs[@]}"
else
  run_all
fi
ls -1 "$out"/*/*.png
