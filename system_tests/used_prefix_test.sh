#!/usr/bin/env bash
# The tests in a prefix that the client has already used. On a scratch copy
# of the template prefix, the staged client first sets a split-DNS rule, as
#   printf 'mvutils nrptEnable {"domains":["example.com"],"dnsServers":["10.8.0.1"]}\n' | ./dev run
# leaves it in the run prefix. Then each test program given must pass twice
# in a row there, skip nothing, and leave the rule as it was: the same keys
# and values, and access lists that still let the client replace it.
#
#   used_prefix_test.sh TEMPLATE_PREFIX TEST_PROGRAM...
set -uo pipefail
template="$1"
shift
: "${MIROVEL_STAGE_DIR:?MIROVEL_STAGE_DIR must name the staged layout}"
source "${MIROVEL_ROOT:?run through ./dev test}/testing/prefix_server.sh"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$template/system.reg" ] || fail "no template prefix at $template (./dev test makes it)"

policy='HKLM\SYSTEM\CurrentControlSet\services\Dnscache\Parameters'
rule='{"domains":["example.com"],"dnsServers":["10.8.0.1"]}'
client="$MIROVEL_STAGE_DIR/Mirovel.V2.exe"

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
cleanup() {
  stop_prefix_server
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$template" "$WINEPREFIX"
# This prefix's own server and desktop, held for the whole test.
start_prefix_server "${MIROVEL_DESKTOP_KEEPER:?run through ./dev test}" ||
  fail "the scratch prefix's server did not start"

# Standard output: one answer line per call.
call_client() { printf '%s\n' "$@" | wine "$client" 2>/dev/null | tr -d '\r'; }
export_policy() { wine reg export "$policy" "Z:${1//\//\\}" /y </dev/null >/dev/null 2>&1; }
as_text() { iconv -f UTF-16LE -t UTF-8 "$1" | tr -d '\r'; }

answer="$(call_client "mvutils nrptEnable $rule")"
[ "$answer" = '{"channel":"mvutils","method":"nrptEnable","success":true}' ] ||
  fail "the client did not set the rule: $answer"
export_policy "$work/before.reg" || fail "cannot export $policy"
grep -qF '"GenericDNSServers"="10.8.0.1"' <(as_text "$work/before.reg") ||
  fail "the rule is not in the registry"

for round in 1 2; do
  for program in "$@"; do
    name="$(basename "$program")"
    wine "$program" --gtest_brief=1 </dev/null >"$work/log" 2>&1
    status=$?
    tr -d '\r' <"$work/log"
    [ "$status" -eq 0 ] || fail "$name failed in round $round (exit code $status)"
    if grep -q '^\[  SKIPPED \]' "$work/log"; then
      fail "$name skipped tests in round $round"
    fi
    export_policy "$work/after.reg" || fail "cannot export $policy after $name"
    if ! cmp -s "$work/before.reg" "$work/after.reg"; then
      diff <(as_text "$work/before.reg") <(as_text "$work/after.reg")
      fail "$name changed the rule the client had set (round $round)"
    fi
  done
done

# Keys and values alone do not show an access list that refuses the client.
answer="$(call_client 'mvutils nrptDisable')"
[ "$answer" = '{"channel":"mvutils","method":"nrptDisable","success":true}' ] ||
  fail "the client cannot remove its rule any more: $answer"
echo "PASS: the tests passed twice and left the rule as the client had set it"
