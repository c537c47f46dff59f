#!/usr/bin/env bash
# CPU time per second of wall time of the app in a real window under a virtual
# display (Xvfb) with SDL's dummy audio driver, for a few screens that mostly sit
# still and a strip being dragged, each also as a multiple of the yardstick measured
# in the same run: a bare engine window that draws and presents every frame
# (build/bench/bare_window, next to the binary's build). Prints the figures; asserts nothing.
#
#   bench/idle_cpu.sh BINARY [BASELINE_BINARY]
#
# With a second binary (an older build, say) both are measured side by side.
set -euo pipefail

binary=${1:?usage: idle_cpu.sh BINARY [BASELINE_BINARY]}
baseline=${2:-}
if ! command -v Xvfb >/dev/null; then
  echo "idle_cpu: Xvfb is not installed (apt-get install xvfb); nothing measured"
  exit 0
fi

bare=${BARE_WINDOW:-$(dirname "$binary")/../bench/bare_window}

work=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

# name | app options | set-up lines of a script, separated by ";"; 3 s after start 4 s
# are measured. A running script keeps the frame loop at 60 frames a second, so a
# screen that should sit idle runs with no script at all (its entrance is over by then).
scenes=(
  "board idle after its entrance|--picture 2|"
  "level strip idle|--start-scene LevelScene|"
  "menu with its pulsing play button|--start-scene MenuScene|"
  "level strip while scrolling|--start-scene LevelScene|wait 2500;drag 500 160 100 160 1500;drag 100 160 500 160 1500;drag 500 160 100 160 1500"
)

cpu_ticks() {  # user + system clock ticks of a process so far
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

measure() {  # binary options setup -> share of one core over 4 s once set up
  local bin=$1 options=$2 setup=$3 script=()
  if [ ! -x "$bin" ]; then
    echo "-"
    return
  fi
  if [ -n "$setup" ]; then
    printf '%s\nwait 8000\nquit\n' "${setup//;/$'\n'}" >"$work/run.script"
    script=(--script "$work/run.script")
  fi
  # shellcheck disable=SC2086
  env DISPLAY="$display" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$bin" $options "${script[@]}" \
    --documents "$work/docs-$RANDOM" --cache "$work/cache" --temp "$work/tmp" >/dev/null 2>&1 &
  local pid=$!
  sleep 3  # start-up and the set-up lines
  local t0 c0 t1 c1
  t0=$(date +%s.%N); c0=$(cpu_ticks "$pid")
  sleep 4
  t1=$(date +%s.%N); c1=$(cpu_ticks "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v a="$t0" -v b="$t1" \
    'BEGIN { printf "%.1f", 100 * c / hz / (b - a) }'
}

share() {  # percent [bare percent] -> "12.3% (2.1x bare)"
  if [ "$1" = "-" ]; then
    echo "-"
  elif [ -n "${2:-}" ] && [ "$2" != "-" ]; then
    awk -v p="$1" -v b="$2" 'BEGIN { printf "%.1f%% (%.1fx bare)", p, p / b }'
  else
    echo "$1%"
  fi
}

printf '%-36s %24s %24s\n' "scene" "this build" "baseline"
bare_share=$(measure "$bare" "" "")
printf '%-36s %24s\n' "bare window, every frame presented" "$(share "$bare_share")"
for row in "${scenes[@]}"; do
  IFS='|' read -r name options setup <<<"$row"
  mine=$(measure "$binary" "$options" "$setup")
  other="-"
  if [ -n "$baseline" ]; then other=$(measure "$baseline" "$options" "$setup"); fi
  printf '%-36s %24s %24s\n' "$name" "$(share "$mine" "$bare_share")" "$(share "$other" "$bare_share")"
done
