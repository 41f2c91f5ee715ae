# Shared by scripts/run and scripts/test: install what the build needs, then build.
# shellcheck shell=bash

ORX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ORX_SANITIZE (e.g. "address,undefined" or "thread") builds with those
# sanitizers, in a build directory of its own for each set and compiler
# (build-address-undefined-clang++, ...), so it never mixes with the plain one.
ORX_SANITIZE="${ORX_SANITIZE:-}"
if [ -n "$ORX_SANITIZE" ]; then
  _orx_cxx="$(basename "${CXX:-c++}")"
  ORX_BUILD="${ORX_BUILD:-$ORX_ROOT/build-${ORX_SANITIZE//,/-}-$_orx_cxx}"
fi
ORX_BUILD="${ORX_BUILD:-$ORX_ROOT/build}"
# Build (and test) jobs: all cores unless ORX_JOBS says otherwise.
ORX_JOBS="${ORX_JOBS:-$(nproc)}"

# Every Debian package the project needs, to build, test, fuzz and take screenshots
# (openbox: a plain window manager, for the tests that need real window frames).
ORX_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev qttranslations5-l10n
  libqcustomplot-dev libcpp-httplib-dev libkissfft-dev zlib1g-dev
  clang libclang-rt-14-dev clang-format
  fonts-noto-cjk xvfb xauth iproute2 util-linux poppler-utils valgrind openssl openbox
)

orx_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else echo "need root to run: $*" >&2; return 1
  fi
}

orx_install_deps() {
  local missing=()
  local p installed
  # One query for all packages: this runs before every start.
  installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${ORX_PACKAGES[@]}" 2>/dev/null || true)"
  for p in "${ORX_PACKAGES[@]}"; do
    grep -qx "$p install ok installed" <<<"$installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "== installing: ${missing[*]}"
  orx_as_root apt-get update -qq
  orx_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# orx_build [TARGET...]: configure once, then build the targets named (all
# when none). The build tool re-runs CMake by itself when a CMake file changed.
orx_build() {
  local gen=() targets=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  if [ ! -f "$ORX_BUILD/CMakeCache.txt" ]; then
    cmake -S "$ORX_ROOT" -B "$ORX_BUILD" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      ${ORX_SANITIZE:+"-DORX_SANITIZE=$ORX_SANITIZE"}
  fi
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$ORX_BUILD" -j "$ORX_JOBS" "${targets[@]}"
}

# The simulated robot of scripts/run --sim (and of its test): actuators and
# file server are listed in sim/robot/robot.conf.
ORX_SIM_ROBOT="$ORX_ROOT/sim/robot"

# orx_sim_workdir DIR: makes DIR the tool's working directory for a --sim
# run. Its settings name the simulated robot's file server as the cloud
# server; every other setting kept there stays, and the settings of
# ordinary runs (another directory) are never touched.
orx_sim_workdir() {
  local dir="$1" server file
  server="$(awk '$1 == "file_server" { print $2 }' "$ORX_SIM_ROBOT/robot.conf")"
  [ -n "$server" ] || { echo "no file_server in $ORX_SIM_ROBOT/robot.conf" >&2; return 1; }
  server="http://$server"
  file="$dir/temp/software_config.json"
  mkdir -p "$dir/temp"
  # The tool writes this file with one member per line.
  if [ -s "$file" ] && grep -q '"cloud_server"[[:space:]]*:' "$file"; then
    sed -i -E "s|(\"cloud_server\"[[:space:]]*:[[:space:]]*)\"[^\"]*\"|\\1\"$server\"|" "$file"
  elif [ -s "$file" ] && grep -q '"' "$file"; then
    sed -i "0,/{/s||{\\n    \"cloud_server\": \"$server\",|" "$file"
  else
    printf '{\n    "cloud_server": "%s"\n}\n' "$server" >"$file"
  fi
}
