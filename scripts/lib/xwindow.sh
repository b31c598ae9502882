# The set-up shared by the scripts that play the real game in a real X window (a virtual
# X server, the SDL x11 driver): scripts/window-check and scripts/window-play.
#
# xwindow_enter NAME OUT TOOLS... outside the virtual X server: checks that xvfb-run and
# TOOLS are installed, builds qel, makes the folder OUT and runs the calling script again,
# with the same arguments, inside a fresh virtual X server (1920x1080, 24 bits). Inside it
# (QEL_XWINDOW_DISPLAY set) it returns at once, so the caller goes on with its real work.
# The caller's arguments follow a "--": xwindow_enter NAME OUT TOOLS... -- "$@".
#
# xwindow_env sets the sound drivers (none unless the caller's environment names one) and
# the x11 video driver for the game started next.

xwindow_enter() {
  local name=$1 out=$2
  shift 2
  local tools=(xvfb-run)
  while (($# > 0)) && [[ $1 != -- ]]; do tools+=("$1"); shift; done
  (($# > 0)) && shift
  [[ -n "${QEL_XWINDOW_DISPLAY:-}" ]] && return 0
  local tool
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/setup-deps window)" >&2; exit 2; }
  done
  cmake --preset default >/dev/null
  cmake --build --preset default --target qel >/dev/null
  mkdir -p "$out"
  # The same script again inside the virtual X server.
  QEL_XWINDOW_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
}

xwindow_env() {
  export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} SDL_VIDEODRIVER=x11
}
