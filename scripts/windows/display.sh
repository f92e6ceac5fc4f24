# Sourced by the scripts that show the Windows program under Wine on a
# virtual X display:
#
#   wait_for SECONDS COMMAND...   waits for COMMAND to succeed
#   start_display                 a private Xvfb; exports DISPLAY
#   stop_display
#   wait_for_window               sets `window` to the program's X window
#
# Under Wine, Qt Quick renders with OpenGL (Wine cannot compile the shaders
# of the default Direct3D 11 backend and draws an empty window) on the basic
# render loop (the threaded one hangs at exit).
export QSG_RHI_BACKEND=opengl QSG_RENDER_LOOP=basic

wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 4; i++)); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}

start_display() {
  local number
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$number" 2>/dev/null &
  xvfb_pid=$!
  wait_for 10 test -s "$number"
  export DISPLAY=:$(cat "$number")
  rm -f "$number"
}

stop_display() { [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true; }

find_window() { window=$(xdotool search --onlyvisible --name '^Quilvo Ventas$' 2>/dev/null | head -1) && [ -n "$window" ]; }
wait_for_window() { wait_for 90 find_window; }
