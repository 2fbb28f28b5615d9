#!/usr/bin/env bash
# The monkey: the game, the editor and the launcher of the sanitizer build driven by random
# input scripts (varek-tool monkey) on fresh copies of the sample installation, headless (each
# run on a virtual X server of its own) and in fixed steps, and each run judged. A sanitizer report, a crash, a hang (no frame for
# --hang-seconds of wall time: the program's stack is kept and it is ended), an exit code other
# than 0, a log line that names an internal error or a file left behind that varek-tool does not
# read back as it must (a world, model, saved game or plan the run wrote: whole; one damaged for
# the run: whole or refused, never shorter without a word) is a finding: its seed, script,
# output, log and stack are kept, and its script is shrunk to the fewest lines that still fail alike.
#
#   scripts/monkey.sh --minutes N          random seeds, the three programs in turn, for N minutes
#   scripts/monkey.sh --seeds 1,2,3        these seeds for each program (the test command's budget)
#   scripts/monkey.sh --replay PROGRAM SCRIPT [--shrink]
#                                          one run of a script (a finding's, say), judged
# Options: --programs game,editor,launcher  --length EVENTS (200)  --jobs N (1)
#   --frames N (a long run: each script goes on, and each run lasts, to frame N at least;
#     1500 reaches the exit after a dropped world's load; a replay needs the finding's N)
#   --build DIR (build-asan)  --out DIR (BUILD/monkey)  --hang-seconds S (30)  --first-seed S
#   --shrink-runs N (80: the most runs a shrink may take)  --no-shrink
#   --program-path FILE (tests: this file runs in the program's place)
#   --sample DIR (a sample installation made already; else one is made in OUT)
# Exit code: 0 without findings, 1 with, 2 for a wrong call. The figures (runs, frames,
# findings) are printed at the end and kept in OUT/figures.txt.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

build=build-asan out="" minutes="" seeds="" programs="game,editor,launcher" length=200 jobs=1
hang=30 first_seed="" replay_program="" replay_script="" shrink=1 shrink_runs=80 program_path=""
replay_shrink=0 sample="" min_frames=0
usage() {
  sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
  --minutes) minutes=$2; shift 2 ;;
  --seeds) seeds=$2; shift 2 ;;
  --programs) programs=$2; shift 2 ;;
  --length) length=$2; shift 2 ;;
  --frames) min_frames=$2; shift 2 ;;
  --jobs) jobs=$2; shift 2 ;;
  --build) build=$2; shift 2 ;;
  --out) out=$2; shift 2 ;;
  --hang-seconds) hang=$2; shift 2 ;;
  --first-seed) first_seed=$2; shift 2 ;;
  --shrink-runs) shrink_runs=$2; shift 2 ;;
  --no-shrink) shrink=0; shift ;;
  --shrink) replay_shrink=1; shift ;;
  --program-path) program_path=$2; shift 2 ;;
  --sample) sample=$2; shift 2 ;;
  --replay) replay_program=$2; replay_script=$3; shift 3 ;;
  *) usage ;;
  esac
done
case $build in /*) ;; *) build=$here/$build ;; esac
out=${out:-$build/monkey}
case $out in /*) ;; *) out=$PWD/$out ;; esac
if [ -n "$replay_script" ]; then
  case $replay_script in /*) ;; *) replay_script=$PWD/$replay_script ;; esac
fi
if [ -z "$minutes" ] && [ -z "$seeds" ] && [ -z "$replay_program" ]; then
  usage
fi
for n in "$length" "$min_frames" "$jobs" "$hang" "$shrink_runs" ${minutes:+"$minutes"} ${first_seed:+"$first_seed"}; do
  [[ $n =~ ^[0-9]+$ ]] || usage
done

tool=$build/tools/varek-tool/varek-tool
for f in "$tool" "$build/tools/make-sample-data/make-sample-data" "$build/GAMES/Rulo2/Varek" "$build/GAMES/Rulo2/VarekEdit" \
  "$build/launcher/launcher" "$build/tools/installer/setup"; do
  [ -x "$f" ] || { echo "monkey: $f is missing: build the programs first" >&2; exit 2; }
done
mkdir -p "$out/runs" "$out/findings"

# One pristine sample installation; each run copies it.
pristine=${sample:-$out/sample}
# Made again when the sample maker is newer than the copy.
if [ -z "$sample" ] && { [ ! -f "$pristine/.made" ] ||
  [ "$build/tools/make-sample-data/make-sample-data" -nt "$pristine/.made" ]; }; then
  rm -rf "$pristine"
  if ! "$build/tools/make-sample-data/make-sample-data" "$pristine" >"$out/sample.log" 2>&1; then
    echo "monkey: the sample installation could not be made:" >&2
    cat "$out/sample.log" >&2
    exit 2
  fi
  touch "$pristine/.made"
fi
# A game played to the plan's save leaves what the programs read on their own besides the world
# and its models: the autosave and a plan, damaged in place for some runs. Once per sample, for
# random runs and replays; the fixed seeds of the test command keep their time without it.
if [ -z "$sample" ] && [ -z "$seeds" ] && [ ! -f "$pristine/.seasoned" ]; then
  season=$out/season
  rm -rf "$season" && mkdir -p "$season"
  cp -a "$pristine/." "$season/" && ln "$build/GAMES/Rulo2/Varek" "$season/Varek" 2>/dev/null ||
    cp "$build/GAMES/Rulo2/Varek" "$season/Varek"
  cat >"$season/script.txt" <<'EOF_SEASON'
5 wheel -6
31 click left 300 95
180 move 318 45
181 down left
200 bubble middle
202 up left
420 move 320 60
422 down left
425 up left
462 move 110 120
464 down left
466 up left
492 move 192 145
494 down left
496 up left
532 move 545 110
534 down left
536 up left
566 move 192 210
568 down left
570 up left
602 move 510 435
604 down left
606 up left
660 move 193 437
662 down left
664 up left
670 move 216 437
672 down left
674 up left
690 click left 180 330
704 move 216 437
706 down left
708 up left
740 point Dietrich
741 down left
758 bubble middle
760 up left
832 move 384 437
834 down left
836 up left
862 move 256 264
864 down left
866 up left
900 move 65 70
902 down left
904 up left
942 move 224 240
944 down left
946 up left
EOF_SEASON
  # What the game still holds at its end after a whole plan is seen too.
  (cd "$season" && XDG_CONFIG_HOME=$season/config VAREK_NONINTERACTIVE=1 ALSOFT_DRIVERS=null \
    SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=detect_leaks=1 VAREK_FIXED_STEP=1 \
    VAREK_INPUT_SCRIPT=script.txt VAREK_EXIT_AFTER_FRAMES=1000 timeout 600 \
    xvfb-run -a -s "-screen 0 1024x768x24" ./Varek -window -logging >"$out/season.log" 2>&1) ||
    echo "monkey: the game played to the plan's save ended with a report (see $out/season.log)" >&2
  if [ -f "$season/Savegame/CurrentPlans/plan000.pln" ] && [ -f "$season/Savegame/game000.gam" ]; then
    cp -a "$season/Savegame" "$pristine/"
  else
    echo "monkey: no saved game and plan for the runs to start on (see $out/season.log)" >&2
  fi
  rm -rf "$season"
  touch "$pristine/.seasoned"
fi

export VAREK_NONINTERACTIVE=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled:
# Memory the programs still hold at exit is a leak; a report is a finding, whatever else the run did.
export LSAN_OPTIONS=detect_leaks=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# Undefined behaviour's report with its stack, for where it is.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# A line of the log or the output that names an internal error.
internal_error='[Ii]nternal error|[Aa]ssertion.*failed|terminate called|[Uu]nhandled exception|[Pp]ure virtual'

# prepare PROGRAM DIR: a fresh installation with the program (and what it starts) in DIR.
prepare() {
  local program=$1 dir=$2 link links
  rm -rf "$dir"
  cp -a "$pristine" "$dir" || return 1
  rm -f "$dir/.made" "$dir/.seasoned"
  case $program in
  game) links=("Varek:$build/GAMES/Rulo2/Varek") ;;
  editor) links=("VarekEdit:$build/GAMES/Rulo2/VarekEdit") ;;
  launcher)
    # Its Play starts the game; `setup` records the folder as the installation.
    links=("launcher:$build/launcher/launcher" "Varek:$build/GAMES/Rulo2/Varek"
      "setup:$build/tools/installer/setup")
    # The manual and homepage buttons open documents: nobody is there to read them.
    mkdir -p "$dir/bin"
    printf '#!/bin/sh\necho "xdg-open $*" >>"%s/opened.txt"\n' "$dir" >"$dir/bin/xdg-open"
    chmod +x "$dir/bin/xdg-open"
    ;;
  esac
  [ -z "$program_path" ] || links[0]="${links[0]%%:*}:$program_path"
  for link in "${links[@]}"; do
    rm -f "$dir/${link%%:*}"
    ln "${link#*:}" "$dir/${link%%:*}" 2>/dev/null || cp "${link#*:}" "$dir/${link%%:*}" || return 1
  done
  if [ "$program" = launcher ]; then
    (cd "$dir" && XDG_CONFIG_HOME=$dir/config ./setup >setup.txt 2>&1) || return 1
  fi
}

flip_bytes() { # flip_bytes FILE AT=HEX...
  local file=$1 pair
  shift
  for pair in "$@"; do
    [[ $pair =~ ^[0-9]+=[0-9a-fA-F]{2}$ ]] || return 1
    printf "\\x${pair#*=}" | dd of="$file" bs=1 seek="${pair%=*}" conv=notrunc status=none || return 1
  done
}
# make_drops SCRIPT DIR: the files the script's drops make, in the run's installation DIR. The
# generator writes the making as the drop line's comment ("3 drop monkey-drops/2-cut.wld # make
# cut Varek.wld 1200"), so a shrunk script keeps it: `empty`, `folder`, `copy SOURCE`, `cut
# SOURCE BYTES` (its first BYTES), `flip SOURCE AT=HEX...` (bytes overwritten). Then the files a
# "start" line damages in place before the run ("0 start Varek.wld # make flip Varek.wld ...").
# A recipe that cannot be followed fails the run's preparation.
make_drops() {
  local script=$1 dir=$2 line name file from verb
  local -a recipe
  while IFS= read -r line; do
    name=$(sed -E 's/^[[:space:]]*[0-9]+[[:space:]]+(drop|start)[[:space:]]+(.*[^[:space:]])[[:space:]]+#[[:space:]]*make[[:space:]].*/\2/' <<<"$line")
    read -r -a recipe <<<"$(sed -E 's/.*[[:space:]]#[[:space:]]*make[[:space:]]+//' <<<"$line")"
    # Made in the installation's copy only.
    for file in "$name" ${recipe[1]:+"${recipe[1]}"}; do
      case /$file/ in //* | */../*)
        echo "monkey: a drop outside the installation: $line" >&2
        return 1 ;;
      esac
    done
    file=$dir/$name
    from=$dir/${recipe[1]:-}
    # A file damaged in place is made from its own bytes.
    if [ "$name" = "${recipe[1]:-}" ]; then
      from=$file.monkey-source
      mv "$file" "$from" || return 1
    fi
    mkdir -p "$(dirname "$file")" && rm -rf "$file" || return 1
    case ${recipe[0]:-} in
    empty) : >"$file" ;;
    folder) mkdir "$file" ;;
    copy) cp "$from" "$file" ;;
    cut) [[ ${recipe[2]:-} =~ ^[0-9]+$ ]] && head -c "${recipe[2]}" "$from" >"$file" ;;
    flip) cp "$from" "$file" && flip_bytes "$file" "${recipe[@]:2}" ;;
    *) false ;;
    esac || { echo "monkey: the file of a drop could not be made: $line" >&2; return 1; }
    [ "$from" = "$file.monkey-source" ] && rm -f "$from"
    # What the run is to read back as whole or refused.
    echo "$name" >>"$dir/.damaged"
  done < <(for verb in drop start; do
    grep -a -E "^[[:space:]]*[0-9]+[[:space:]]+$verb[[:space:]].*[[:space:]]#[[:space:]]*make[[:space:]]" "$script"
  done)
}

# The script as the program reads it: without the runner's "start" lines.
program_script() {
  grep -av -E '^[[:space:]]*[0-9]+[[:space:]]+start[[:space:]]' "$1" || [ $? -eq 1 ]
}

exe_of() {
  case $1 in game) echo Varek ;; editor) echo VarekEdit ;; launcher) echo launcher ;; esac
}

# games_of DIR: the games running in the installation DIR (the launcher's Play starts one there).
games_of() {
  local p
  for p in $(pgrep -x Varek); do
    [ "$(readlink "/proc/$p/cwd" 2>/dev/null)" = "$1" ] && echo "$p"
  done
  return 0
}

# The last frame a script names.
last_frame() {
  awk '$1 ~ /^[0-9]+$/ { if ($1 + 0 > m) m = $1 + 0 } END { print m + 0 }' "$1"
}

# read_back PROGRAM DIR FILE MADE: how FILE (relative to DIR) fails to read back with the tool,
# empty when it does as it must. A world, model, saved game or plan the run wrote reads back
# whole; one damaged for the run (MADE=1) whole or refused with a word, never shorter: a copy
# the tool wrote without a word must hold every chunk the file held. A saved game or plan of
# the game is read against the installation's world (the game's world), the editor's as it
# stands.
read_back() {
  local program=$1 dir=$2 file=$3 made=$4 group rc held kept
  local -a world=()
  case $file in
  *.wld | *.WLD) group=world ;;
  *.tmf | *.TMF) group=model ;;
  *.gam | *.GAM) group=game ;;
  *.pln | *.PLN) group=plan ;;
  *) return ;;
  esac
  [ -f "$dir/$file" ] || return
  if [ "$program" != editor ] && { [ $group = game ] || [ $group = plan ]; }; then
    world=(--world "$pristine/Varek.wld")
  fi
  rm -f "$dir/.check-out" "$dir/.check-out.bak"
  (cd "$dir" && "$tool" "$group" roundtrip "$file" .check-out "${world[@]}") >"$dir/check.txt" 2>&1
  rc=$?
  if [ $rc -gt 128 ] || grep -a -q -E 'ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer)|runtime error:' "$dir/check.txt"; then
    echo "left: $file makes the tool fail ($(grep -a -m1 -E 'ERROR:|runtime error:' "$dir/check.txt" | cut -c1-80))"
  elif [ $rc -ne 0 ]; then
    # Refused or read with losses: told, as a damaged file may be; never a file the run wrote.
    if [ "$made" = 0 ]; then
      echo "left: $file does not read back whole"
    elif ! [ -s "$dir/check.txt" ]; then
      echo "left: $file is refused without a word"
    fi
  else
    held=$("$tool" monkey chunks "$dir/$file" 2>/dev/null || echo 0)
    kept=$("$tool" monkey chunks "$dir/.check-out" 2>/dev/null || echo 0)
    [ "$kept" -ge "$held" ] || echo "left: $file reads back shorter without a word ($kept of $held chunks)"
  fi
}

# left_behind PROGRAM DIR: the first file the run left that does not read back as it must (see
# read_back): every world, model, saved game and plan the run wrote or one of its recipes made.
left_behind() {
  local program=$1 dir=$2 file made finding damaged
  while IFS= read -r file; do
    # Damaged for the run and not written since, or a copy the run made of such a file (a saved
    # game keeps the plans as they are).
    made=0
    grep -qxF "$file" "$dir/.damaged" 2>/dev/null && ! [ "$dir/$file" -nt "$dir/.started" ] && made=1
    if [ $made = 0 ] && [ -f "$dir/.damaged" ]; then
      while IFS= read -r damaged; do
        [ -f "$dir/$damaged" ] && cmp -s "$dir/$file" "$dir/$damaged" && made=1
      done <"$dir/.damaged"
    fi
    finding=$(read_back "$program" "$dir" "$file" "$made")
    if [ -n "$finding" ]; then
      echo "$finding"
      return
    fi
  done < <(cd "$dir" && {
    find . -type f \( -iname '*.wld' -o -iname '*.tmf' -o -iname '*.gam' -o -iname '*.pln' \) -newer .started |
      sed 's|^\./||'
    cat .damaged 2>/dev/null
  } | sort -u)
  rm -f "$dir/.check-out" "$dir/.check-out.bak" "$dir/check.txt"
}

# judge PROGRAM DIR RC: the finding's signature on stdout (empty: a clean run). Kinds: sanitizer,
# crash, hang, exit, internal, left (a file left behind that does not read back whole).
judge() {
  local program=$1 dir=$2 rc=$3 line
  if [ -f "$dir/hung" ]; then
    echo "hang"
    return
  fi
  line=$(grep -a -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:' \
    "$dir/output.txt" 2>/dev/null)
  if [ -n "$line" ]; then
    # The kind of report and the first frame of ours in its stack: where the fault is.
    local kind where
    kind=$(echo "$line" | sed -E 's/.*(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer): ([a-zA-Z-]+).*/\2/; s/.*(runtime error: [a-z ]+).*/\1/')
    where=$(grep -a -m1 -E '^ *#[0-9]+ .* in .*(GAMES|LIBS|platform|launcher)/' "$dir/output.txt" |
      sed -E 's/^ *#[0-9]+ 0x[0-9a-f]+ in (.+) \/[^ ]*\/((GAMES|LIBS|platform|launcher)\/[^:]+).*/\1 \2/')
    # Else the place undefined behaviour names;
    [ -n "$where" ] || where=$(echo "$line" | grep -a -oE '(GAMES|LIBS|platform|launcher)/[^: ]+:[0-9]+' | head -n 1)
    # else the library of the top frame; never an address or a process id, which differ by run.
    [ -n "$where" ] || where=$(grep -a -m1 -E '^ *#0 ' "$dir/output.txt" | sed -E 's/.*[ (]\/[^ ]*\/([^/ +]+)\+0x.*/\1/; s/.* in ([^ ]+).*/\1/')
    echo "sanitizer: $kind at $where"
    return
  fi
  if [ "$rc" -gt 128 ]; then
    echo "crash: signal $((rc - 128))"
    return
  fi
  if [ "$rc" -ne 0 ]; then
    echo "exit: code $rc"
    return
  fi
  line=$(cat "$dir/log.txt" "$dir/output.txt" 2>/dev/null | grep -a -m1 -E "$internal_error")
  if [ -n "$line" ]; then
    echo "internal: $(echo "$line" | cut -c1-120)"
    return
  fi
  left_behind "$program" "$dir"
}

# run PROGRAM SCRIPT DIR: one run in a fresh installation in DIR; its signature on stdout,
# its frame count in DIR/frames.
run() {
  local program=$1 script=$2 dir=$3 exe pid session rc start beat now stamp args="" display
  # Where the search for a free X display number starts: apart for runs side by side.
  display=$((600 + $(printf '%s' "$dir" | cksum | cut -d' ' -f1) % 200 * 4))
  # What the run writes is newer than .started.
  if ! { prepare "$program" "$dir" && program_script "$script" >"$dir/script.txt" &&
    make_drops "$script" "$dir" && touch "$dir/.started"; }; then
    mkdir -p "$dir" && echo 0 >"$dir/frames"
    echo "exit: the installation could not be prepared"
    return
  fi
  exe=$(exe_of "$program")
  case $program in
  game) args="-window -logging" ;;
  editor) args="-window -logging Varek.wld" ;;
  esac
  # The launcher's Play starts the game in a session of its own, in the installation's folder:
  # the run (and its X server) lasts until that game has ended too.
  local command=("./$exe" $args)
  if [ "$program" = launcher ]; then
    command=(bash -c './launcher; rc=$?
      running() { for p in $(pgrep -x Varek); do [ "$(readlink /proc/$p/cwd)" = "$PWD" ] && return 0; done; return 1; }
      while running; do sleep 0.2; done
      exit $rc')
  fi
  # Past the script's last event the run goes on a little, to see what it left behind.
  local frames=$(($(last_frame "$script") + 40))
  [ "$frames" -ge "$min_frames" ] || frames=$min_frames
  (
    cd "$dir" || exit 1
    export XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir PATH=$dir/bin:$PATH
    export VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=script.txt VAREK_EXIT_AFTER_FRAMES=$frames
    export VAREK_HEARTBEAT=$dir/heartbeat
    # A session of its own: the run and whatever it started end together. Each run has an X
    # server of its own, so that no run waits on another's requests (the stand-in of the
    # tests needs none).
    if [ -n "$program_path" ] || ! command -v xvfb-run >/dev/null; then
      exec setsid "${command[@]}" >output.txt 2>&1 </dev/null
    fi
    exec setsid xvfb-run -a -n "$display" -s "-screen 0 1024x768x24" "${command[@]}" >output.txt 2>&1 </dev/null
  ) &
  session=$!
  # The program itself: the session's leader, or the X server's client.
  pid=$session
  if [ -z "$program_path" ] && command -v xvfb-run >/dev/null; then
    for _ in $(seq 1 100); do
      pid=$(pgrep -s "$session" -x "$exe" | head -n 1)
      [ -n "$pid" ] && break
      kill -0 "$session" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$pid" ] || pid=$session
  fi
  start=$(date +%s)
  while kill -0 "$session" 2>/dev/null; do
    sleep 0.2
    now=$(date +%s)
    beat=$start
    if [ -f "$dir/heartbeat" ]; then
      stamp=$(stat -c %Y "$dir/heartbeat" 2>/dev/null || echo "$start")
      [ "$stamp" -gt "$beat" ] && beat=$stamp
    fi
    if [ $((now - beat)) -ge "$hang" ]; then
      touch "$dir/hung"
      # The launcher may have gone, the game it started not.
      kill -0 "$pid" 2>/dev/null || pid=$(games_of "$dir" | head -n 1)
      {
        echo "no frame for $((now - beat)) s after frame $(tr -d ' \n' <"$dir/heartbeat" 2>/dev/null)"
        if command -v gdb >/dev/null; then
          timeout 60 gdb -batch -nx -p "$pid" -ex "thread apply all bt" 2>&1
        elif command -v eu-stack >/dev/null; then
          timeout 60 eu-stack -p "$pid" 2>&1
        else
          echo "(neither gdb nor eu-stack is installed: no stack)"
        fi
      } >"$dir/stack.txt"
      kill -KILL -- "-$session" 2>/dev/null || kill -KILL "$session" 2>/dev/null
      games_of "$dir" | xargs -r kill -KILL 2>/dev/null
      break
    fi
  done
  wait "$session"
  rc=$?
  # Whatever the run started ends with it.
  kill -KILL -- "-$session" 2>/dev/null
  games_of "$dir" | xargs -r kill -KILL 2>/dev/null
  [ -f "$dir/heartbeat" ] && echo $(($(tr -d ' \n' <"$dir/heartbeat") + 1)) >"$dir/frames" || echo 0 >"$dir/frames"
  judge "$program" "$dir" "$rc"
}

# shrink PROGRAM SCRIPT SIGNATURE DIR: the script cut to the fewest event lines that still fail
# with the same signature (delta debugging over lines), written to DIR/shrunk.txt.
shrink() {
  local program=$1 script=$2 signature=$3 dir=$4 tries=0 l
  local -a lines keep candidate
  mapfile -t lines < <(grep -a -E '^[[:space:]]*[0-9]+' "$script")
  fails() { # fails LINES...: whether a script of these lines fails alike
    printf '%s\n' "$@" >"$dir/candidate.txt"
    tries=$((tries + 1))
    [ "$(run "$program" "$dir/candidate.txt" "$dir/shrink")" = "$signature" ]
  }
  # Lines after the frame where the run failed cannot have made it fail: the first cut, once
  # a run confirms it.
  local failed_at
  failed_at=$(($(cat "$dir/frames" 2>/dev/null || echo 0) + 1))
  keep=()
  for l in "${lines[@]}"; do
    [ "$(echo "$l" | awk '{print $1}')" -le "$failed_at" ] && keep+=("$l")
  done
  if [ ${#keep[@]} -lt ${#lines[@]} ] && fails "${keep[@]}"; then
    lines=("${keep[@]}")
  fi
  local n=2 size start end i changed
  while [ ${#lines[@]} -ge 1 ] && [ $tries -lt "$shrink_runs" ]; do
    size=${#lines[@]}
    [ $n -gt "$size" ] && n=$size
    changed=0
    for ((i = 0; i < n && tries < shrink_runs; i++)); do
      start=$((i * size / n))
      end=$(((i + 1) * size / n))
      # The script without chunk i.
      candidate=("${lines[@]:0:start}" "${lines[@]:end}")
      if fails "${candidate[@]}"; then
        lines=("${candidate[@]}")
        n=$((n > 2 ? n - 1 : 2))
        changed=1
        break
      fi
    done
    if [ $changed = 0 ]; then
      [ "$n" -ge "$size" ] && break
      n=$((n * 2))
    fi
  done
  # A long run's script is replayed with its --frames.
  local long=""
  [ "$min_frames" -eq 0 ] || long=" (--frames $min_frames)"
  {
    echo "# shrunk from $(grep -acE '^[[:space:]]*[0-9]+' "$script") lines in $tries runs: $signature$long"
    [ ${#lines[@]} -eq 0 ] || printf '%s\n' "${lines[@]}"
  } >"$dir/shrunk.txt"
  rm -rf "$dir/shrink" "$dir/candidate.txt"
}

# keep PROGRAM SEED SCRIPT RUNDIR SIGNATURE: the finding's files, then its shrunk script.
keep() {
  local program=$1 seed=$2 script=$3 rundir=$4 signature=$5 dir
  dir=$out/findings/$program-$seed
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$script" "$dir/script.txt"
  for f in output.txt log.txt stack.txt frames; do
    [ -f "$rundir/$f" ] && cp "$rundir/$f" "$dir/$f"
  done
  echo "$seed" >"$dir/seed"
  echo "$signature" >"$dir/finding"
  if [ $shrink = 1 ]; then
    shrink "$program" "$script" "$signature" "$dir"
    echo "monkey: $program seed $seed shrunk to $(($(wc -l <"$dir/shrunk.txt") - 1)) lines"
  fi
}

# The figures, one line a run: program seed frames signature.
figures=$out/figures.txt
if [ -n "$replay_program" ]; then
  dir=$out/runs/replay
  signature=$(run "$replay_program" "$replay_script" "$dir")
  echo "frames: $(cat "$dir/frames")"
  if [ -n "$signature" ]; then
    echo "finding: $signature"
    if [ $replay_shrink = 1 ]; then
      shrink "$replay_program" "$replay_script" "$signature" "$dir"
      cat "$dir/shrunk.txt"
    fi
    exit 1
  fi
  # Kept for a look at its log, as a failing one is.
  echo "no finding (the run is kept in $dir)"
  exit 0
fi

# one PROGRAM SEED: generate, run, judge, keep.
one() {
  local program=$1 seed=$2 rundir=$out/runs/$1-$2 script signature
  mkdir -p "$rundir.gen"
  script=$rundir.gen/script.txt
  if ! LSAN_OPTIONS=detect_leaks=0 "$tool" monkey "$program" "$seed" "$length" --world "$pristine/Varek.wld" --frames "$min_frames" \
    >"$script" 2>"$rundir.gen/tool.txt"; then
    echo "monkey: the generator failed for $program $seed: $(head -c 300 "$rundir.gen/tool.txt")" >&2
    rm -rf "$rundir.gen"
    return
  fi
  signature=$(run "$program" "$script" "$rundir")
  echo "$program $seed $(cat "$rundir/frames") ${signature:-clean}" >>"$figures"
  if [ -n "$signature" ]; then
    echo "monkey: FINDING $program seed $seed: $signature"
    keep "$program" "$seed" "$script" "$rundir" "$signature"
  fi
  rm -rf "$rundir" "$rundir.gen"
}

IFS=, read -r -a program_list <<<"$programs"
: >"$figures.new"
mv "$figures.new" "$figures"
started=$(date +%s)
# shellcheck source=scripts/seed-loop.sh
source "$here/scripts/seed-loop.sh"
run_seeds
runs=$(wc -l <"$figures")
frames=$(awk '{ s += $3 } END { print s + 0 }' "$figures")
found=$(grep -vc ' clean$' "$figures")
echo "monkey: $runs runs, $frames frames, $found findings in $(($(date +%s) - started)) s"
for p in "${program_list[@]}"; do
  awk -v p="$p" '$1 == p { n++; f += $3; if ($4 != "clean") b++ } END { printf "  %s: %d runs, %d frames, %d findings\n", p, n, f, b }' "$figures"
done
grep -v ' clean$' "$figures" | sed 's/^/  finding: /'
[ "$found" -eq 0 ]
