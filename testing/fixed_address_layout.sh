# Sourced first thing by dev and by run_under_wine.sh. Debian's Wine has no
# preloader: its loader is a program fixed at 0x7d000000, and the kernel
# places that program's heap anywhere in the next gigabyte. Where the heap
# starts close below 0x7ffe0000, the page Wine needs for the shared user data
# is taken, and the new process dies before its first instruction:
# "failed to map the shared user data: c0000018", which its starter sees as
# CreateProcessW failing with ERROR_INTERNAL_ERROR (1359), or as a test
# program ending without a line. That was about one start in a few thousand
# here. Without address randomization the heap starts right after the loader,
# far below that page. The setting passes to every process started from
# here, Wine's own included, so one place covers a whole run.

# with_fixed_address_layout SCRIPT ARGS...: runs SCRIPT again, in place of
# this shell, without address randomization, unless that is done already.
# Returns where the system refuses it (a container may), after saying so
# once on standard error.
with_fixed_address_layout() {
  [ -n "${MIROVEL_FIXED_ADDRESS_LAYOUT:-}" ] && return 0
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    export MIROVEL_FIXED_ADDRESS_LAYOUT=1
    exec setarch "$(uname -m)" -R "$@"
  fi
  export MIROVEL_FIXED_ADDRESS_LAYOUT=refused
  echo "address randomization stays on (setarch -R was refused):" \
    "about one Wine process start in a few thousand may fail" >&2
}
