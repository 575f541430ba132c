#!/usr/bin/env bash
# Every console line of the README's channel reference runs through the
# staged client and is answered with success, in order, so the reference
# cannot go stale. The lines change machine state (filters, the NRPT rule, the
# jump list), so they run in a scratch copy of the pristine template prefix
# given as the only argument.
set -euo pipefail
stage="${MIROVEL_STAGE_DIR:?run through ./dev test}"
readme="${MIROVEL_ROOT:?run through ./dev test}/README.md"
template="${1:?usage: channel_reference_test.sh TEMPLATE_PREFIX}"

# The reference is the table under "## Channel reference"; its last column
# holds each console line as inline code.
mapfile -t lines < <(awk '
  /^## / { inside = ($0 == "## Channel reference") ; next }
  inside && /^\|/ {
    n = split($0, cells, "|")
    line = cells[n - 1]
    if (line !~ /^ *`.*` *$/) next
    sub(/^ *`/, "", line); sub(/` *$/, "", line)
    print line
  }' "$readme")
if [ "${#lines[@]}" -lt 13 ]; then
  echo "FAILED: the README's channel reference has ${#lines[@]} console lines, fewer than the 13 methods" >&2
  exit 1
fi

source "$MIROVEL_ROOT/testing/prefix_server.sh"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
cleanup() {
  stop_prefix_server
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$template" "$WINEPREFIX"
start_prefix_server "${MIROVEL_DESKTOP_KEEPER:?run through ./dev test}"

answers="$(printf '%s\n' "${lines[@]}" | timeout 120 wine "$stage/Mirovel.V2.exe" 2>/dev/null |
  tr -d '\r')"
mapfile -t answer_lines <<<"$answers"

failed=0
for i in "${!lines[@]}"; do
  read -r channel method _ <<<"${lines[$i]}"
  answer="${answer_lines[$i]:-}"
  expected="{\"channel\":\"$channel\",\"method\":\"$method\",\"success\":"
  if [ "${answer#"$expected"}" = "$answer" ]; then
    echo "FAILED: '${lines[$i]}' was answered '${answer:0:300}'" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "all ${#lines[@]} reference lines answered with success"
exit "$failed"
