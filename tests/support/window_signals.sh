# Sourced by the tests that end a window by a signal.

# wait_for_close_handler PID: waits until the program catches SIGINT (bit 1 of its caught-signal mask),
# which it does once its close on a signal is set up, before its window is; false when it ends first or
# has not done so after 20 s.
wait_for_close_handler() {
  local pid=$1 mask
  for _ in $(seq 1 400); do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null) && (( 0x$mask & 2 )) && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# signal_and_wait PID SIGNAL: sends the signal and waits up to 10 s for the program's end, its exit status
# then in `status`; fails where it is still running (a box that waits for an answer). Not in a subshell:
# only the shell that started the program can wait for it.
signal_and_wait() {
  local pid=$1
  kill -"$2" "$pid"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 1
  status=0
  wait "$pid" || status=$?
}
