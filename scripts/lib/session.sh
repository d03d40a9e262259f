# An Xvfb of its own and a fresh Wine prefix with the X11 driver, ready for a program's first
# window: what the end-to-end test, scripts/screenshot and scripts/bench-program share.
# Sourced; needs $root and $build. After session_begin PREFIX: DISPLAY, DOMVRA_WINEPREFIX,
# DOMVRA_DISPLAY=1 and $session_driver (the driver as Wine names it) are set; session_end
# ends the prefix's Wine server and the Xvfb, by their process ids, and is safe to call twice.
# session_wine ARGS... runs the driver (or any program) on the session's prefix, bounded.

session_xvfb_pid=""
session_prefix=""

session_wineserver() {
  if [ -x /usr/lib/wine/wineserver64 ]; then echo /usr/lib/wine/wineserver64; else echo wineserver; fi
}

# The processes that run with the session's prefix (Wine's and the programs').
session_processes() {
  local p
  for p in /proc/[0-9]*; do
    if grep -qsxzF "WINEPREFIX=$session_prefix" "$p/environ"; then echo "${p#/proc/}"; fi
  done
  return 0
}

session_end() {
  if [ -n "$session_prefix" ]; then
    WINEPREFIX="$session_prefix" timeout 30 "$(session_wineserver)" -k >/dev/null 2>&1 || true
    # The server ends its programs; wait, bounded, until none is left.
    local i
    for i in $(seq 1 100); do
      [ -z "$(session_processes)" ] && break
      sleep 0.1
    done
  fi
  if [ -n "$session_xvfb_pid" ]; then
    kill "$session_xvfb_pid" 2>/dev/null || true
    wait "$session_xvfb_pid" 2>/dev/null || true
    session_xvfb_pid=""
  fi
}

# Runs a Windows program on the session's prefix within SECONDS; its output into the caller's
# files (never a pipe that Wine's server would hold open).
#   session_wine SECONDS PROGRAM.exe ARGS...
session_wine() {
  local limit=$1
  shift
  timeout -k 10 "$limit" "$root/scripts/wine-run" "$@"
}

session_begin() {
  local prefix=$1
  session_prefix=$(realpath -m "$prefix")
  export DOMVRA_WINEPREFIX="$session_prefix"
  export DOMVRA_DISPLAY=1
  # Keep Wine from offering extra runtimes.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$session_prefix"

  # A free display: Xvfb picks it and writes its number.
  local number_file
  number_file=$(mktemp "$build/.xvfb-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  session_xvfb_pid=$!
  local n="" i
  for i in $(seq 1 100); do
    n=$(head -n1 "$number_file" 2>/dev/null || true)
    [ -n "$n" ] && break
    if ! kill -0 "$session_xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$n" ]; then
    echo "session: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"

  session_driver="$build/tests/e2edriver.exe"
  # scripts/wine-run makes the prefix (its first boot builds the font cache) and switches it
  # to the X11 driver; right after the boot a program's first top-level window may fail to
  # be made, so a probe makes one, again until it succeeds.
  local ok=0
  for i in 1 2 3 4 5; do
    if session_wine 180 "$session_driver" probe >"$build/.session-probe.log" 2>&1; then
      ok=1
      break
    fi
    WINEPREFIX="$session_prefix" timeout 60 "$(session_wineserver)" -w >/dev/null 2>&1 || true
    sleep 1
  done
  rm -f "$build/.session-probe.log"
  if [ "$ok" != 1 ]; then
    echo "session: no top-level window could be made on $DISPLAY" >&2
    return 1
  fi
  return 0
}

# The Windows form of a Unix path (drive Z: is the root).
session_winpath() {
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}
