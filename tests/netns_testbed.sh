#!/usr/bin/env bash
# Runs a command next to simulated actuators on their real subnet, with no
# packet leaving namespaces made for this run.
#
#   netns_testbed.sh [--sim PATH] [--count N] [--generations G[,G...]]
#                    [--robot DIR] [--sim-option OPTION]... [--wait-for PROGRAM]
#                    -- COMMAND [ARG...]
#
# Two network namespaces joined by a veth pair: "pc" holds 192.168.137.1/24
# and runs COMMAND; "robot" holds the actuators' addresses (192.168.137.101
# and on) and runs the simulator, which answers discovery on
# 192.168.137.255. So the tool, unmodified, finds them by its own broadcast.
# Everything is removed afterwards, also on failure or interruption.
#
# --robot DIR takes the actuators from DIR/robot.conf instead of --count and
# --generations: lines "actuator ADDRESS GENERATION", and one line
# "file_server ADDRESS" for a file server in the "robot" namespace that
# serves DIR/files over HTTP (80) and HTTPS (443) (see sim/README.md).
#
# With --wait-for, the bed stays after COMMAND has ended for as long as a
# process running PROGRAM is left in the "pc" namespace: a program that
# restarts by starting a fresh copy of itself and ending keeps its
# actuators. Interrupted while it waits, the bed ends those copies, which
# would otherwise run on without their actuators.
#
# COMMAND sees ORX_TESTBED=1 and ORX_TESTBED_NETNS=<pc namespace>, and with
# a file server SSL_CERT_FILE naming the certificate of its HTTPS side. Exit
# status: COMMAND's; 77 when the namespaces cannot be made (needs root and
# iproute2); 1 when the bed itself fails.
set -uo pipefail

sim=""
count=3
generations="2,3,2"
sim_extra=()
robot=""
wait_for=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sim) sim="$2"; shift 2 ;;
    --count) count="$2"; shift 2 ;;
    --generations) generations="$2"; shift 2 ;;
    --robot) robot="$2"; shift 2 ;;
    --sim-option) sim_extra+=("$2"); shift 2 ;;
    --wait-for) wait_for="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "netns_testbed: unknown option $1" >&2; exit 1 ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "netns_testbed: no command given" >&2
  exit 1
fi
if [ -z "$sim" ]; then
  sim="${ORX_BIN_DIR:-$(dirname "$0")/../build/bin}/actuator-sim"
fi
if [ ! -x "$sim" ]; then
  echo "netns_testbed: simulator not found at $sim" >&2
  exit 1
fi
if ! [[ "$count" =~ ^[0-9]+$ ]] || [ "$count" -lt 1 ] || [ "$count" -gt 100 ]; then
  echo "netns_testbed: --count must be 1 to 100" >&2
  exit 1
fi

# The robot's addresses: the actuators' and the file server's, all on the
# bed's subnet and never the "pc" end's.
robot_addresses=()
robot_generations=()
file_server=""
on_subnet() {
  [[ "$1" =~ ^192\.168\.137\.([0-9]{1,3})$ ]] && [ "${BASH_REMATCH[1]}" -ge 2 ] && [ "${BASH_REMATCH[1]}" -le 254 ]
}
if [ -n "$robot" ]; then
  if [ ! -r "$robot/robot.conf" ]; then
    echo "netns_testbed: --robot: no $robot/robot.conf" >&2
    exit 1
  fi
  robot="$(cd "$robot" && pwd)"
  while read -r kind first second _; do
    case "$kind" in
      "" | "#"*) ;;
      actuator)
        if ! on_subnet "$first" || ! [[ "$second" =~ ^[123]$ ]]; then
          echo "netns_testbed: --robot: bad line: actuator $first $second" >&2
          exit 1
        fi
        robot_addresses+=("$first")
        robot_generations+=("$second")
        ;;
      file_server)
        if ! on_subnet "$first"; then
          echo "netns_testbed: --robot: bad line: file_server $first" >&2
          exit 1
        fi
        file_server="$first"
        ;;
      *) echo "netns_testbed: --robot: unknown line: $kind" >&2; exit 1 ;;
    esac
  done <"$robot/robot.conf"
  if [ ${#robot_addresses[@]} -eq 0 ]; then
    echo "netns_testbed: --robot: no actuator in $robot/robot.conf" >&2
    exit 1
  fi
else
  for ((k = 0; k < count; k++)); do
    robot_addresses+=("192.168.137.$((101 + k))")
  done
fi
sim_arguments=()
if [ -n "$robot" ]; then
  sim_arguments+=(--addresses "$(IFS=,; echo "${robot_addresses[*]}")"
                  --generations "$(IFS=,; echo "${robot_generations[*]}")")
  if [ -n "$file_server" ]; then
    sim_arguments+=(--file-server "$file_server" --file-root "$robot/files")
  fi
else
  sim_arguments+=(--count "$count" --first-address 192.168.137.101 --generations "$generations")
fi

if [ -n "$wait_for" ]; then
  wait_for="$(readlink -f "$wait_for")"
  if [ ! -x "$wait_for" ]; then
    echo "netns_testbed: --wait-for: no program at $wait_for" >&2
    exit 1
  fi
fi

skip() {
  echo "netns_testbed: SKIP: $*" >&2
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
command -v ip >/dev/null 2>&1 || skip "iproute2 (ip) is not installed"

# Unique per run, so parallel runs and leftovers of a killed run never clash.
# Interface names stay within 15 characters.
tag="$$"
pc="orx-pc-$tag"
robot_ns="orx-robot-$tag"
veth_pc="orxp$tag"
veth_robot="orxr$tag"
workdir="$(mktemp -d "${TMPDIR:-/tmp}/orx-testbed.XXXXXX")"
sim_pid=""
waiting=0

# Processes in the "pc" namespace that run the --wait-for program (also
# after it was rebuilt while running, when the link reads "... (deleted)").
copies_left() {
  local pid exe
  for pid in $(ip netns pids "$pc" 2>/dev/null); do
    exe="$(readlink "/proc/$pid/exe" 2>/dev/null)" || continue
    [ "${exe% (deleted)}" = "$wait_for" ] && echo "$pid"
  done
}

cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  if [ "$waiting" -eq 1 ]; then
    for pid in $(copies_left); do
      kill "$pid" 2>/dev/null
    done
  fi
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  # Deleting a namespace deletes the veth end inside it, and so the pair.
  ip netns del "$pc" 2>/dev/null
  ip netns del "$robot_ns" 2>/dev/null
  rm -rf "$workdir"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A run killed outright (SIGKILL) cannot clean up; its namespaces carry its
# process id, so remove those whose run is gone.
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^orx-(pc|robot)-[0-9]+$'); do
  kill -0 "${ns##*-}" 2>/dev/null || ip netns del "$ns" 2>/dev/null
done

ip netns add "$pc" 2>"$workdir/err" || skip "cannot create a network namespace: $(cat "$workdir/err")"
ip netns add "$robot_ns" 2>"$workdir/err" || skip "cannot create a network namespace: $(cat "$workdir/err")"

set -e
ip link add "$veth_pc" netns "$pc" type veth peer name "$veth_robot" netns "$robot_ns"
ip -n "$pc" link set lo up
ip -n "$robot_ns" link set lo up
ip -n "$pc" addr add 192.168.137.1/24 brd 192.168.137.255 dev "$veth_pc"
for address in "${robot_addresses[@]}" ${file_server:+"$file_server"}; do
  ip -n "$robot_ns" addr add "$address/24" brd 192.168.137.255 dev "$veth_robot"
done
ip -n "$pc" link set "$veth_pc" up
ip -n "$robot_ns" link set "$veth_robot" up
set +e

# The file server also answers HTTPS on 443, as the cloud server the tool
# fetches third-generation firmware from (over HTTPS only) does: with a
# certificate for its address made for this run, which COMMAND trusts through
# SSL_CERT_FILE. Without openssl it answers plain HTTP alone.
command_env=(ORX_TESTBED=1 ORX_TESTBED_NETNS="$pc")
if [ -n "$file_server" ]; then
  if command -v openssl >/dev/null 2>&1 \
    && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=$file_server" -addext "subjectAltName=IP:$file_server" \
      -keyout "$workdir/files.key" -out "$workdir/files.pem" >/dev/null 2>"$workdir/err"; then
    sim_arguments+=(--tls-certificate "$workdir/files.pem" --tls-key "$workdir/files.key")
    command_env+=(SSL_CERT_FILE="$workdir/files.pem")
  else
    echo "netns_testbed: no certificate for the file server (openssl missing or failed); HTTP only" >&2
  fi
fi

ip netns exec "$robot_ns" "$sim" "${sim_arguments[@]}" --discovery-address 192.168.137.255 "${sim_extra[@]}" \
  >"$workdir/sim.out" 2>"$workdir/sim.err" &
sim_pid=$!
for ((i = 0; i < 100; i++)); do
  grep -qx ready "$workdir/sim.out" 2>/dev/null && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "netns_testbed: simulator ended early:" >&2
    cat "$workdir/sim.err" >&2
    sim_pid=""
    exit 1
  fi
  sleep 0.1
done
if ! grep -qx ready "$workdir/sim.out"; then
  echo "netns_testbed: simulator not ready after 10 s" >&2
  exit 1
fi

ip netns exec "$pc" env "${command_env[@]}" "$@"
status=$?
if [ -n "$wait_for" ]; then
  # A restarted copy was started before COMMAND ended, so it is already
  # listed here.
  waiting=1
  while [ -n "$(copies_left)" ]; do
    sleep 0.5
  done
  waiting=0
fi
exit "$status"
