# Sourced by dev and by the test scripts that make a prefix of their own:
# starting and stopping WINEPREFIX's Wine server for a run of programs.

# start_prefix_server KEEPER: starts WINEPREFIX's Wine server, its system
# processes and its desktop, and holds the desktop with KEEPER
# (desktop_keeper.exe) until stop_prefix_server. Without a keeper the desktop
# quits whenever no program of the prefix has run for a second, and a
# program that makes a window just then fails. Everything starts detached
# from our streams: a Wine process inherits its starter's standard error as
# it is (not only the handles it is given), so a server, desktop or keeper
# started by a test would keep that test's output pipe, and ctest's, open for
# good. Fails, saying why, when the keeper cannot hold the desktop.
start_prefix_server() {
  local keeper="$1" status=0 messages
  messages="$(mktemp)"
  wineserver -p </dev/null >/dev/null 2>&1 || true  # one may already run
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  wine "$keeper" </dev/null >/dev/null 2>"$messages" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the desktop keeper of $WINEPREFIX failed (exit code $status):" \
      "$(tr -d '\r' <"$messages")" >&2
  fi
  rm -f "$messages"
  return "$status"
}

# stop_prefix_server: ends WINEPREFIX's server and every program of it, the
# keeper included.
stop_prefix_server() { wineserver -k </dev/null >/dev/null 2>&1 || true; }
