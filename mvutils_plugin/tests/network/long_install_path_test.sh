#!/usr/bin/env bash
# A client installed under a folder of more than 260 characters enables the
# kill switch: its self permits carry the whole path of the client and of the
# VPN service beside it, so their flows leave while any other program's are
# blocked. Wine's CreateProcessW refuses such image paths, so the client is
# started as a user's shell would, through wine with a Unix path.
#
#   long_install_path_test.sh WFP_FILTERS_TOOL
set -euo pipefail
tool="$1"
stage="${MIROVEL_STAGE_DIR:?run through ./dev test}"
root="$(mktemp -d)"
tool_run() { WINEDEBUG=-all wine "$tool" "$@" 2>/dev/null | tr -d '\r'; }
fail() { echo "FAILED: $*" >&2; exit 1; }
# Filters of ours: in the universal sublayer and named with our prefix (the
# engine holds other software's filters named like ours elsewhere).
own_filters() { grep -F '"sublayer":"FWPM_SUBLAYER_UNIVERSAL"' | grep -F '"name":"Mirovel V2 ' || true; }

before="$(tool_run list | sort)"
[ -n "$before" ] || fail "the stand-in engine could not be listed"
[ -z "$(own_filters <<<"$before")" ] ||
  fail "the engine already holds filters of ours, which this test would replace"
# Whatever happens below, the engine ends without filters of ours, as found.
trap 'echo "mvutils killSwitchDisable" | WINEDEBUG=-all wine "$stage/Mirovel.V2.exe" \
  >/dev/null 2>&1 || true; rm -rf "$root"' EXIT

app="$root"
for letter in a b c d e f g; do app="$app/$(printf "$letter%.0s" {1..40})"; done
mkdir -p "$app"
# The installed layout: the client with its libraries and the VPN service.
find "$stage" -maxdepth 1 -type f -exec cp {} "$app/" \;
client() { WINEDEBUG=-all wine "$app/Mirovel.V2.exe" 2>/dev/null; }
windows_folder="Z:${app//\//\\}"
client_path="$windows_folder\\Mirovel.V2.exe"

answer="$(echo 'mvutils killSwitchEnable {"mode":"PerAppProxyMode.off"}' | client)"
[ "$answer" = '{"channel":"mvutils","method":"killSwitchEnable","success":true}' ] ||
  fail "killSwitchEnable under a ${#client_path}-character path answered $answer"

# Who may reach a public address now: the engine's own judgement of the flow.
verdict() { tool_run eval --app "$1" --protocol tcp --remote 203.0.113.7:443; }
for program in Mirovel.V2.exe mvservice.exe; do
  judged="$(verdict "$windows_folder\\$program")"
  case "$judged" in
    *'"filterName":"Mirovel V2 Allow Self"'*'"verdict":"permit"'*) ;;
    *) fail "$program under the long folder is not let through by its self permit: $judged" ;;
  esac
done
judged="$(verdict "$windows_folder\\other.exe")"
case "$judged" in
  *'"filterName":"Mirovel V2 Block Protocol TCP"'*'"verdict":"block"'*) ;;
  *) fail "another program in the same folder is not blocked: $judged" ;;
esac

answer="$(echo 'mvutils killSwitchDisable' | client)"
[ "$answer" = '{"channel":"mvutils","method":"killSwitchDisable","success":true}' ] ||
  fail "killSwitchDisable answered $answer"
after="$(tool_run list | sort)"
[ "$after" = "$before" ] ||
  fail "the engine differs from how the test found it: $(diff <(echo "$before") <(echo "$after") || true)"
echo "kill switch enabled under a ${#client_path}-character client path and removed again"
