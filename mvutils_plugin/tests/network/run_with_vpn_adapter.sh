#!/usr/bin/env bash
# Runs the kill switch tests again with a real "MirovelVpn2" adapter: a tun
# device in a network namespace of its own, seen by a Wine server started in
# that namespace on a copy of the test prefix. Skips (exit 77) where the
# machine cannot make one.
set -uo pipefail
test_exe="$1"
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
command -v ip >/dev/null || skip "the ip tool is missing"
[ -e /dev/net/tun ] || skip "no /dev/net/tun"
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"

ns="mirovel-vpn-$$"
work="$(mktemp -d)"
cleanup() {
  ip netns exec "$ns" env WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1
  ip netns delete "$ns" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns" 2>/dev/null || skip "cannot create a network namespace"
ip netns exec "$ns" ip link set lo up
ip netns exec "$ns" ip tuntap add dev MirovelVpn2 mode tun 2>/dev/null ||
  skip "cannot create a tun device"
ip netns exec "$ns" ip link set MirovelVpn2 up
# A copy of the prefix has its own Wine server, which then runs inside the
# namespace and reports its interfaces.
cp -a "$WINEPREFIX" "$work/prefix"
in_namespace() { ip netns exec "$ns" env WINEPREFIX="$work/prefix" "$@"; }
in_namespace bash -c 'source "$1/testing/prefix_server.sh" && start_prefix_server "$2"' _ \
  "${MIROVEL_ROOT:?run through ./dev test}" "${MIROVEL_DESKTOP_KEEPER:?run through ./dev test}" ||
  exit 1
in_namespace env MIROVEL_REQUIRE_VPN_ADAPTER=1 wine "$test_exe" --gtest_brief=1 </dev/null
