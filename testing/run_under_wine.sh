#!/bin/sh
# Runs one Windows test program for ctest, which gives this script as its
# emulator: run_under_wine.sh WINE PROGRAM ARGS... A program that ends with a
# non-zero status gets a last line on standard error naming that status, so
# that one that ends before its first line (a start that failed) still says
# how it ended. Wine hands on the low eight bits of the Windows exit code:
# 66 is STATUS_DLL_INIT_FAILED (0xC0000142), 53 STATUS_DLL_NOT_FOUND
# (0xC0000135), 5 an access violation (0xC0000005), 1 a test that failed.
# The same address layout as under dev, for ctest run on its own.
. "$(dirname "$0")/fixed_address_layout.sh"
with_fixed_address_layout "$0" "$@"
"$@"
status=$?
if [ "$status" -ne 0 ]; then
  echo "run_under_wine: $2 ended with exit status $status" >&2
fi
exit "$status"
