#!/usr/bin/env bash
# The relay installed under a path of more than 260 characters cannot read
# its own path whole: it must end with exit code 1 (a run that went on would
# end with 0). Wine's
# CreateProcessW refuses such image paths, so the relay is started as a
# user's shell would start it, through wine with a Unix path.
set -euo pipefail
stage="${MIROVEL_STAGE_DIR:?run through ./dev test}"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
app="$root"
for letter in a b c d e f g; do app="$app/$(printf "$letter%.0s" {1..40})"; done
mkdir -p "$app/tools"
cp "$stage/taskdeck_plugin.dll" "$stage/flutter_windows.dll" "$stage/Mirovel.V2.exe" "$app/"
cp "$stage/tools/task_relay.exe" "$app/tools/"

# Control: a program at that path does run (wine itself also ends with 1 when
# it cannot start one). The console host answers on its own channel.
answer="$(echo 'console_host resources' | WINEDEBUG=-all wine "$app/Mirovel.V2.exe" 2>/dev/null)"
case "$answer" in
  *'"success"'*) ;;
  *) echo "FAILED: a program under the ${#app}-character folder did not run: $answer" >&2; exit 1 ;;
esac

status=0
WINEDEBUG=-all wine "$app/tools/task_relay.exe" --taskdeck=connect </dev/null >/dev/null 2>&1 || status=$?
if [ "$status" -ne 1 ]; then
  echo "FAILED: the relay at a ${#app}-character folder ended with $status, not 1" >&2
  exit 1
fi
echo "relay under a ${#app}-character folder ended with exit code 1"
