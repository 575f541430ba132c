#!/usr/bin/env bash
# What a user tries with the console running in another terminal: `./dev
# filters list` and a second `./dev run` answer while the first console
# still runs, instead of waiting for it to end. The first console reads a
# pipe that this script holds open until both have answered, so a command
# that waited for it would never return (and is stopped after two minutes).
# Runs on a scratch copy of the template prefix as the run prefix.
#
#   commands_beside_a_console_test.sh BUILD_DIR TEMPLATE_PREFIX
set -uo pipefail
build_dir="$1"
template="$2"
dev="${MIROVEL_ROOT:?run through ./dev test}/dev"
source "$MIROVEL_ROOT/testing/prefix_server.sh"
fail() { echo "FAILED: $*" >&2; exit 1; }

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" BUILD_DIR="$build_dir"
console_pid=
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$console_pid" ] && kill "$console_pid" 2>/dev/null
  stop_prefix_server
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$template" "$WINEPREFIX"

mkfifo "$work/console.in"
"$dev" run <"$work/console.in" >"$work/console.out" 2>"$work/console.err" &
console_pid=$!
exec 3>"$work/console.in"
echo 'mvutils getRegionCountry' >&3
for _ in $(seq 1200); do
  grep -q '"method":"getRegionCountry"' "$work/console.out" 2>/dev/null && break
  kill -0 "$console_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '"method":"getRegionCountry","success"' "$work/console.out" ||
  fail "the first console did not answer: $(cat "$work/console.out" "$work/console.err" | tr -d '\r')"

listed="$(timeout 120 "$dev" filters list 2>"$work/filters.err")"
status=$?
[ "$status" -eq 124 ] && fail "./dev filters list waited for the running console"
[ "$status" -eq 0 ] ||
  fail "./dev filters list failed ($status): $(tr -d '\r' <"$work/filters.err")"
echo "./dev filters list answered beside the console ($(grep -c . <<<"$listed") filters)"

echo 'mvutils getRegionCountry' | timeout 120 "$dev" run >"$work/second.out" 2>"$work/second.err"
[ "${PIPESTATUS[1]}" -eq 124 ] && fail "a second ./dev run waited for the running console"
answer="$(tr -d '\r' <"$work/second.out")"
case "$answer" in
  '{"channel":"mvutils","method":"getRegionCountry","success":'*) ;;
  *) fail "a second ./dev run answered '$answer': $(tr -d '\r' <"$work/second.err")" ;;
esac
echo "a second ./dev run answered beside the console"

kill -0 "$console_pid" 2>/dev/null || fail "the first console ended before its input did"
exec 3>&-
wait "$console_pid"
status=$?
console_pid=
[ "$status" -eq 0 ] || fail "the first console ended with $status: $(tr -d '\r' <"$work/console.err")"
echo "PASS: both answered while the first console ran; it then ended cleanly"
