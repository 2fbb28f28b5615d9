#!/usr/bin/env bash
# Long play: the game and the editor driven for a long time along a person's roads, each on a
# fresh copy of the sample installation, headless and in fixed steps, while the program's
# resident memory (VmRSS), open files (/proc/PID/fd) and frames (VAREK_HEARTBEAT) are read
# twice a second. Each road prints these a third into the road (the world loaded, its
# screens opened) and at the end, and the time per frame (wall clock and processor time) over
# the second and the last third; a road whose memory grew by more than --rss-mb (16) between
# the two, or whose open files grew, fails.
#
#   scripts/long-play.sh [--build DIR] [--times K] [--roads LIST] [--rss-mb N] [--keep]
#
# Roads (LIST, comma-separated; all by default), each repeated K times as long (--times, 1):
#   loads     the editor loads the sample world through File > Load World 100 times
#   tools     the editor opens and closes Object Properties with the Main Task List and the
#             Model List 300 times, on three objects in turn
#   newgame   the game's options, New game, yes: 40 times
#   knob      the game planned at the phone box, the recording run with the speed knob held
#             right for 4000 frames (the plan it records may take 10 MB a thousand frames more)
#   burglaries  a plan recorded at the phone box and saved, then carried out 10 times: the plan's
#             slot, its burglary, the results (failed: no loot), the phone box, the plan selection
#   slots     that plan saved, then the plan selection's lists (Carry out a plan, Edit a plan)
#             opened and left by their back button 100 times each
#   editorgame  the editor starts the game (F12) and ends it (Esc, quit, yes) 40 times
# Exit code: 0 when nothing grew, 1 when something did or a road missed a step (its log lacks
# the lines its steps leave), 2 for a wrong call. The readings are kept in BUILD/long-play/ROAD.txt
# (the installations too with --keep).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=build times=1 roads="loads,tools,newgame,knob,burglaries,slots,editorgame" rss_mb=16 keep=0
usage() {
  sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
  --build) build=$2; shift 2 ;;
  --times) times=$2; shift 2 ;;
  --roads) roads=$2; shift 2 ;;
  --rss-mb) rss_mb=$2; shift 2 ;;
  --keep) keep=1; shift ;;
  *) usage ;;
  esac
done
case $build in /*) ;; *) build=$here/$build ;; esac
case $times in '' | *[!0-9]* | 0) usage ;; esac
[ -x "$build/sample/Varek" ] && [ -x "$build/sample/VarekEdit" ] || {
  echo "long-play: no sample installation with Varek and VarekEdit in $build/sample" >&2
  exit 2
}
out=$build/long-play
mkdir -p "$out"
export VAREK_NONINTERACTIVE=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled:
# The software renderer draws on the program's own thread: its drawing threads' memory rose by up
# to 15 MB at a random moment of a long run (30 to 40 MB more in all), which is not the program's.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}

# A click at frame $1 on pixel $2 $3: the pointer there, the left button down two frames later and
# up two frames after that.
click() {
  echo "$1 move $2 $3"; echo "$(($1 + 2)) down left"; echo "$(($1 + 4)) up left"
}

# The way to the recording at the phone box, as the planning runs take it, up to frame $1: the
# phone box, a new plan, the first burglary and the gang's car in the overview, play, record,
# the hero by the car, the picklock taken.
phone() {
  printf '%s\n' "5 wheel -6" "31 click left 300 95" "180 move 318 45" "181 down left" \
    "200 bubble middle" "202 up left" "420 move 320 60" "422 down left" "425 up left" \
    "462 move 110 120" "464 down left" "466 up left" "492 move 192 145" "494 down left" \
    "496 up left" "532 move 545 110" "534 down left" "536 up left" "566 move 192 210" \
    "568 down left" "570 up left" "602 move 510 435" "604 down left" "606 up left" \
    "660 move 193 437" "662 down left" "664 up left" "670 move 216 437" "672 down left" \
    "674 up left" "690 click left 180 330" "704 move 216 437" "706 down left" "708 up left" \
    "740 point Dietrich" "741 down left" "758 bubble middle" "760 up left" |
    awk -v last="$1" '$1 <= last'
}

# That plan recorded on to the hero back in the gang's car and saved into the first slot (the
# overlay's proceed button, yes, the slot, OK): the plan selection is back by frame 1058.
saved_plan() {
  phone 760
  click 786 216 437
  printf '%s\n' "800 point *hero_car" "801 down left" "818 bubble middle" "820 up left"
  click 900 384 437; click 930 256 264; click 968 65 70; click 1010 224 240
}

# The script of a road on stdout, with the frames it needs (#frames) and, for the roads that
# check it, how often a line stands in the log when every step was taken (#expect N LINE).
script_of() {
  local road=$1 n f i
  case $road in
  loads)
    n=$((100 * times)) f=3
    for ((i = 0; i < n; ++i)); do
      echo "$f dialog 1536 wait"; echo "$f command 32792"; echo "$((f + 1)) answer ok"
      echo "$((f + 1)) clickcontrol 1536 1152"; echo "$((f + 2)) char Varek.wld"
      echo "$((f + 3)) key RETURN press"
      f=$((f + 6))
    done ;;
  tools)
    local objects=('World\Dietrich' 'World\Haus_E\Stockwerk_1\innen\Wachmann' 'World\Kneipe\Ede')
    n=$((300 * times)) f=3
    echo "2 command 32837"
    for ((i = 0; i < n; ++i)); do
      echo "$f tree 198 select ${objects[i % 3]}"; echo "$((f + 1)) command 32977"
      echo "$((f + 2)) clickcontrol 340 1110"; echo "$((f + 4)) command 32977"
      echo "$((f + 5)) command 32784"; echo "$((f + 7)) command 32784"
      f=$((f + 8))
    done ;;
  newgame)
    n=$((40 * times)) f=5
    for ((i = 0; i < n; ++i)); do
      echo "$f key ESCAPE press"; echo "$((f + 25)) move 320 84"; echo "$((f + 27)) down left"
      echo "$((f + 29)) up left"; echo "$((f + 57)) move 256 210"; echo "$((f + 59)) down left"
      echo "$((f + 61)) up left"
      f=$((f + 80))
    done ;;
  knob)
    phone 674
    printf '%s\n' "840 move 205 418" "842 down left" "844 move 300 418"
    f=$((844 + 4000 * times))
    echo "$f up left"
    f=$((f + 10)) ;;
  burglaries)
    saved_plan
    # Carry out a plan, its slot; the plan ends with the hero in the car and no loot, so the
    # results say the burglary failed, and their button brings back the game kept at the phone
    # box, where a hand on the phone box opens the plan selection again.
    n=$((10 * times)) f=1058
    for ((i = 0; i < n; ++i)); do
      click $f 320 157; click $((f + 42)) 65 70; click $((f + 252)) 384 437
      echo "$((f + 340)) point Telefon"; echo "$((f + 342)) down left"
      echo "$((f + 359)) bubble middle"; echo "$((f + 361)) up left"
      f=$((f + 450))
    done
    echo "#expect $n Screen opened: results" ;;
  slots)
    saved_plan
    # Carry out a plan: the list of plans, its back button; Edit a plan: the list, back.
    n=$((100 * times)) f=1058
    for ((i = 0; i < n; ++i)); do
      click $f 320 157; click $((f + 40)) 576 437; click $((f + 80)) 320 108; click $((f + 120)) 576 437
      f=$((f + 160))
    done
    echo "#expect $((2 * n + 1)) Screen opened: plan slots" ;;
  editorgame)
    # F12, the hero sent up the pavement; Esc, the options' quit, yes: back in the editor.
    n=$((40 * times)) f=3
    echo "2 resize 640 480"
    for ((i = 0; i < n; ++i)); do
      echo "$f key F12 press"; echo "$((f + 28)) click left 300 95"; echo "$((f + 60)) key ESCAPE press"
      click $((f + 80)) 320 384; click $((f + 98)) 256 194
      f=$((f + 120))
    done
    echo "#expect $n Message: Do you really want to quit?" ;;
  esac
  case $road in loads | tools | editorgame) echo "$f command 32771" ;; esac
  echo "#frames $((f + 20))"
}

failed=0
IFS=, read -ra list <<<"$roads"
for road in "${list[@]}"; do
  case $road in
  loads | tools | editorgame) program=VarekEdit args="Varek.wld" ;;
  newgame | knob | burglaries | slots) program=Varek args="" ;;
  *) usage ;; esac
  dir=$out/$road
  rm -rf "$dir"
  cp -a "$build/sample" "$dir"
  mkdir -p "$dir/config/varek"
  # The runs' clicks were written for the game's 640 x 480 window.
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"MainWnd-W"=dword:00000280\n"MainWnd-H"=dword:000001e0\n' \
    >"$dir/config/varek/user.reg"
  script_of "$road" >"$dir/script.txt"
  frames=$(sed -n 's/^#frames //p' "$dir/script.txt")
  readings=$out/$road.txt
  : >"$readings"
  start=$(date +%s)
  (
    cd "$dir" || exit 1
    export XDG_CONFIG_HOME=$dir/config VAREK_FIXED_STEP=1 VAREK_EXIT_AFTER_FRAMES=$frames \
      VAREK_INPUT_SCRIPT=script.txt VAREK_HEARTBEAT=$dir/beat.txt
    if [ -n "${DISPLAY:-}" ]; then
      exec "./$program" -window -logging $args
    else
      exec xvfb-run -a -s "-screen 0 1024x768x24" "./$program" -window -logging $args
    fi
  ) >"$dir/output.txt" 2>&1 &
  runner=$!
  # The program itself: the runner, or xvfb-run's child of that name.
  pid=""
  while kill -0 "$runner" 2>/dev/null; do
    if [ -z "$pid" ] || [ ! -d "/proc/$pid" ]; then
      pid=$(pgrep -n -x "$program" -P "$runner" 2>/dev/null || true)
      [ -z "$pid" ] && [ "$(cat "/proc/$runner/comm" 2>/dev/null)" = "$program" ] && pid=$runner
      [ -z "$pid" ] && for child in $(pgrep -P "$runner"); do
        pid=$(pgrep -n -x "$program" -P "$child" 2>/dev/null || true)
        [ -n "$pid" ] && break
      done
    fi
    beat=$({ tr -dc 0-9 <"$dir/beat.txt"; } 2>/dev/null)
    if [ -n "$pid" ] && [ -n "$beat" ] && [ "$beat" -ge 10 ]; then
      rss=$(awk '/^VmRSS/{print $2}' "/proc/$pid/status" 2>/dev/null)
      fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
      # The processor time of all its threads (clock ticks): a busy machine slows the frames, not this.
      cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null)
      [ -n "$rss" ] && [ -n "$cpu" ] && [ "$fds" -gt 0 ] && echo "$(date +%s.%N) $beat $rss $fds $cpu" >>"$readings"
    fi
    sleep 0.5
  done
  wait "$runner"
  rc=$?
  # The recording keeps its plan: about 22 events a second of plan, some 95 bytes each, and
  # the knob runs 3.5 s of plan a frame, so about 7 MB a thousand frames is the plan's own.
  limit=$rss_mb
  [ "$road" = knob ] && limit=$((rss_mb + 10 * 4 * times))
  awk -v road="$road" -v rc="$rc" -v limit="$limit" -v ticks="$(getconf CLK_TCK)" -v secs=$(($(date +%s) - start)) '
    { t[NR] = $1; f[NR] = $2; r[NR] = $3; d[NR] = $4; c[NR] = $5 }
    function perframe(a, b) { return f[b] > f[a] ? 1000 * (t[b] - t[a]) / (f[b] - f[a]) : 0 }
    function cpuframe(a, b) { return f[b] > f[a] ? 1000 * (c[b] - c[a]) / ticks / (f[b] - f[a]) : 0 }
    function fewest(a, b,  i, m) { m = d[a]; for (i = a; i <= b; ++i) if (d[i] < m) m = d[i]; return m }
    function most(a, b,  i, m) { m = d[a]; for (i = a; i <= b; ++i) if (d[i] > m) m = d[i]; return m }
    END {
      if (rc != 0 || NR < 6) { printf "%s: FAILED (exit code %s, %d readings)\n", road, rc, NR; exit 1 }
      # The first third loads the world and opens the screens: what it takes is no growth.
      a = int(NR / 3); b = NR - a + 1
      printf "%s: %d s, frames %d..%d; memory %d KB (frame %d) -> %d KB; open files %d-%d -> %d-%d; ms a frame %.1f (second third) %.1f (last third), of processor time %.1f and %.1f\n",
        road, secs, f[1], f[NR], r[a], f[a], r[NR], fewest(a, b - 1), most(a, b - 1), fewest(b, NR), most(b, NR), perframe(a, b), perframe(b, NR), cpuframe(a, b), cpuframe(b, NR)
      bad = 0
      if (r[NR] - r[a] > limit * 1024) { printf "%s: memory grew by %d KB\n", road, r[NR] - r[a]; bad = 1 }
      # Files open for a moment (a music track between its loops) are no growth: the last third
      # grew when it never had as few open as the second third had at most.
      if (fewest(b, NR) > most(a, b - 1)) { printf "%s: open files grew\n", road; bad = 1 }
      exit bad
    }' "$readings" || failed=1
  # A click that missed would leave a road that did less than it says, and nothing to grow.
  expect=$(sed -n 's/^#expect //p' "$dir/script.txt")
  if [ -n "$expect" ]; then
    seen=$(grep -cF -- "${expect#* }" "$dir/log.txt" 2>/dev/null)
    [ "${seen:-0}" -ge "${expect%% *}" ] ||
      { echo "$road: \"${expect#* }\" logged ${seen:-0} times, not ${expect%% *}: a step missed"; failed=1; }
  fi
  [ "$keep" = 1 ] || rm -rf "$dir"
done
exit $failed
