# Sourced by the scripts that need a private X server.
#
# start_xvfb FIRST LAST: starts Xvfb on the first display number from FIRST
# to LAST that no server holds, and waits until it takes connections (its
# socket appears before it does). Sets xvfb_pid and xvfb_display (":N"),
# both empty when every number was taken; the caller kills xvfb_pid when it
# ends.
start_xvfb() {
  xvfb_pid=""
  xvfb_display=""
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      xvfb_display=":$n"
      for _ in $(seq 100); do
        xdpyinfo -display "$xvfb_display" >/dev/null 2>&1 && break
        sleep 0.1
      done
      return 0
    fi
  done
}
