# An Xvfb of its own and a fresh Wine prefix with the X11 driver, ready for a program's first
# window: what the end-to-end test, scripts/screenshot and scripts/bench-program share.
# Sourced; needs $root and $build (resolved, under which the session keeps its display's
# cookie and logs). After session_begin PREFIX: DISPLAY, XAUTHORITY, DOMVRA_WINEPREFIX,
# DOMVRA_DISPLAY=1 and $session_driver (the driver as Wine names it) are set; session_end
# ends the prefix's Wine server and the Xvfb, by their process ids, and is safe to call twice.
# session_wine ARGS... runs the driver (or any program) on the session's prefix, bounded.

session_xvfb_pid=""
session_prefix=""
session_dir=""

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
    local i left
    for i in $(seq 1 100); do
      [ -z "$(session_processes)" ] && break
      sleep 0.1
    done
    # Whatever of the prefix outlived its server is ended by its process id.
    left=$(session_processes)
    if [ -n "$left" ]; then
      echo "session: ending what was left of $session_prefix:" $left >&2
      kill -KILL $left 2>/dev/null || true
    fi
  fi
  if [ -n "$session_xvfb_pid" ]; then
    kill "$session_xvfb_pid" 2>/dev/null || true
    wait "$session_xvfb_pid" 2>/dev/null || true
    session_xvfb_pid=""
  fi
  if [ -n "$session_dir" ]; then
    rm -rf "$session_dir"
    session_dir=""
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

# Why the session could not start: the message, the display's state and the logs.
session_failed() {
  echo "session: $1" >&2
  if [ -n "$session_xvfb_pid" ] && ! kill -0 "$session_xvfb_pid" 2>/dev/null; then
    echo "session: the Xvfb of display ${DISPLAY:-?} (process $session_xvfb_pid) has ended" >&2
  fi
  local f
  for f in "$session_dir/xvfb.log" "$session_dir/probe.log"; do
    if [ -s "$f" ]; then
      echo "--- ${f##*/}" >&2
      tail -n 20 "$f" >&2
    fi
  done
}

# A display of our own, whatever the caller's DISPLAY: Xvfb picks a free number (it has no
# lock file for it; its listening socket is what holds the number) and writes it with a
# newline once it accepts clients. Only holders of a fresh cookie may connect. Its cookie,
# number and log go into DIR. Sets DISPLAY, XAUTHORITY and session_xvfb_pid.
#   session_xvfb_start DIR
session_xvfb_start() {
  local dir=$1 auth="$1/Xauthority" cookie n="" i
  cookie=$(mcookie)
  # The server takes every cookie of its file, whatever display it is written for.
  : >"$auth"
  xauth -q -f "$auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
  : >"$dir/display"
  Xvfb -displayfd 3 -auth "$auth" -screen 0 1280x1024x24 -nolisten tcp \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 </dev/null &
  session_xvfb_pid=$!
  for i in $(seq 1 300); do
    if IFS= read -r n <"$dir/display" && [[ $n =~ ^[0-9]+$ ]]; then break; fi
    n=""
    kill -0 "$session_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$n" ] || return 1
  xauth -q -f "$auth" add ":$n" MIT-MAGIC-COOKIE-1 "$cookie"
  export DISPLAY=":$n"
  export XAUTHORITY="$auth"
}

session_begin() {
  local prefix=$1
  session_prefix=$(realpath -m "$prefix")
  export DOMVRA_WINEPREFIX="$session_prefix"
  export DOMVRA_DISPLAY=1
  # Keep Wine from offering extra runtimes.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$session_prefix"
  # Wine makes the prefix's own folder, not the folders above it.
  mkdir -p "$(dirname "$session_prefix")"
  session_dir=$(mktemp -d "$build/.session.XXXXXX")

  if ! session_xvfb_start "$session_dir"; then
    session_failed "Xvfb did not start"
    return 1
  fi
  # An X client must get through before Wine is given the display.
  if ! timeout 20 xwd -root -silent -display "$DISPLAY" >/dev/null 2>>"$session_dir/xvfb.log"; then
    session_failed "display $DISPLAY does not answer"
    return 1
  fi

  session_driver="$build/tests/e2edriver.exe"
  if [ ! -f "$session_driver" ]; then
    session_failed "$session_driver is not built"
    return 1
  fi
  # The first run boots the fresh prefix through scripts/wine-run (slow: the font cache, and
  # much slower on a busy machine) and switches it to the X11 driver; it is bounded on its
  # own, since a boot cut short starts again from nothing. It also tells Wine that no window
  # manager runs: otherwise every hidden top-level window waits 2 s for one to answer.
  local log="$session_dir/probe.log"
  if ! session_wine 600 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >"$log" 2>&1 \
      || [ "$(cat "$session_prefix/.domvra-ready" 2>/dev/null)" != 2 ] \
      || [ "$(cat "$session_prefix/.domvra-graphics" 2>/dev/null)" != x11 ]; then
    session_failed "the Wine prefix $session_prefix could not be made (its first boot may take 600 s)"
    return 1
  fi
  # Right after the boot a program's first top-level window may fail to be made, so a probe
  # makes one, again until it succeeds.
  local ok=0 i
  for i in 1 2 3 4 5 6; do
    if session_wine 120 "$session_driver" probe >"$log" 2>&1; then
      ok=1
      break
    fi
    WINEPREFIX="$session_prefix" timeout 60 "$(session_wineserver)" -w >/dev/null 2>&1 || true
    sleep 1
  done
  if [ "$ok" != 1 ]; then
    session_failed "no top-level window could be made on $DISPLAY"
    return 1
  fi
  rm -f "$log"
  return 0
}

# The Windows form of a Unix path (drive Z: is the root).
session_winpath() {
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}
