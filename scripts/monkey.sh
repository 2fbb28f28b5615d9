#!/usr/bin/env bash
# The monkey: the game, the editor and the launcher of the sanitizer build driven by random
# input scripts (varek-tool monkey) on fresh copies of the sample installation, headless (each
# run on a virtual X server of its own) and in fixed steps, and each run judged. A sanitizer report, a crash, a hang (no frame for
# --hang-seconds of wall time: the program's stack is kept and it is ended), an exit code other
# than 0, a log line that names an internal error or a file left behind that varek-tool does not
# read back as it must (a world, model, saved game or plan the run wrote: whole; one damaged for
# the run: whole or refused, never shorter without a word) or an editor window shown over the game
# (a "windows" line the runner adds after each start of the game) is a finding: its seed, script,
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
if [ -n "$sample" ]; then
  case $sample in /*) ;; *) sample=$PWD/$sample ;; esac
fi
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
# The editor's commands with the dialog each opens, "COMMAND DIALOG ...": a dialog opened by its
# command and cancelled is no edit (keep_worlds).
dialog_openers=$("$tool" monkey dialogs | tr '\n' ' ') || { echo "monkey: $tool monkey dialogs failed" >&2; exit 2; }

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

# The script as the program PROGRAM reads it (program_script SCRIPT PROGRAM): without the
# runner's "start" lines; in the game and the editor three frames after each key or command that
# starts the game a "windows" line of the runner's, so that the log shows what stays over it.
program_script() {
  local kept
  kept=$(grep -av -E '^[[:space:]]*[0-9]+[[:space:]]+start[[:space:]]' "$1") || [ $? -eq 1 ] || return 1
  case ${2:-} in
  game | editor)
    printf '%s\n' "$kept" | awk '{ print }
      /^[[:space:]]*[0-9]+[[:space:]]+(key F(9|10|11|12) (press|down)|command 32823)([[:space:]]|$)/ {
        print $1 + 3 " windows   # the runner'"'"'s: what stays over the game" }' | sort -s -n -k1,1 |
      if [ "$2" = editor ]; then keep_worlds; else cat; fi ;;
  *) printf '%s\n' "$kept" ;;
  esac
}

# keep_worlds (a filter of the editor's script): the runner's "keepworld" lines, the witnesses the
# judge compares (see edited_unasked). The world as the editor read it, once its first frame is
# drawn (monkey-checks/start.wld); and around each stretch of frames whose every line is no edit
# (a tool window or view of the View menu shown, a window closed, a tree line selected, the
# pointer moved or the wheel turned, a dialog opened by its command (the tool's map, `varek-tool
# monkey dialogs`), kept waiting, typed into and left by Cancel or Esc, with no button or key held
# and no typed text that a change of focus would make a field's value), the world after the frame
# before the stretch and after its last frame (monkey-checks/FIRST-LAST-before.wld and
# -after.wld). Such a dialog is probed the frame after its command
# (monkey-checks/FIRST-LAST-open-FRAME-DIALOG.wld): written, the dialog did not open, and the
# stretch compares nothing.
keep_worlds() {
  awk -v keep=" keepworld monkey-checks/" -v openers="$dialog_openers" '
    function quiet(line, n, w) {
      n = split(line, w, /[[:space:]]+/)
      # The wheel zooms a view or scrolls a list: nothing of the world changes.
      if (w[2] == "windows" || w[2] == "move" || w[2] == "close" || w[2] == "wheel") return 1
      if (w[2] == "tree") return w[4] == "select"
      # The tool windows and the views, not the switches and dialogs of the View menu.
      if (w[2] == "command") return w[3] ~ /^(32837|32784|32778|32796|32838|32885|32977|3280[4-9]|3281[01])$/
      return 0
    }
    function hold(line, n, w) {
      n = split(line, w, /[[:space:]]+/)
      if (w[2] == "down") held["b" w[3]] = 1
      if (w[2] == "up") delete held["b" w[3]]
      if (w[2] == "key" && w[4] == "down") held["k" w[3]] = 1
      if (w[2] == "key" && w[4] == "up") delete held["k" w[3]]
    }
    function holding(k) { for (k in held) return 1; return 0 }
    # The dialogs kept waiting after the command that opens them (by the map) and left by Cancel or
    # Esc before anything ends them otherwise (OK, Return): their lines are no edit. A dialog
    # line is the wait, the command, a click into one of its controls other than OK, a key BACK,
    # typed characters and the end.
    function cancelled_dialogs(i, j, w, v, n, dialog, frame, opened, ends, k) {
      for (i = 1; i <= total; ++i) {
        split(all[i], w, /[[:space:]]+/)
        if (w[2] != "dialog" || w[4] != "wait") continue
        dialog = w[3]; frame = w[1] + 0; opened = 0
        for (j = i + 1; j <= total; ++j) {
          split(all[j], v, /[[:space:]]+/)
          if (v[1] + 0 != frame) break
          if (v[2] == "command" && opens[v[3]] == dialog) { opened = j; break }
        }
        if (!opened) continue
        ends = 0
        for (j = opened + 1; j <= total && !ends; ++j) {
          n = split(all[j], v, /[[:space:]]+/)
          if ((v[2] == "clickcontrol" && v[3] == dialog && v[4] == 2) || (v[2] == "key" && v[3] == "ESCAPE" && v[4] == "press")) ends = j
          else if ((v[2] == "clickcontrol" && v[3] == dialog && v[4] == 1) || (v[2] == "key" && v[3] == "RETURN")) ends = -1
          else if (v[2] == "dialog" && v[3] == dialog) ends = -1
        }
        if (ends <= 0) continue
        mine[i] = 1; mine[opened] = 1; mine[ends] = 1
        for (k = opened + 1; k < ends; ++k) {
          split(all[k], v, /[[:space:]]+/)
          if ((v[2] == "clickcontrol" && v[3] == dialog) || (v[2] == "key" && v[3] == "BACK" && v[4] == "press") || v[2] == "char") mine[k] = 1
        }
        probe[opened] = frame " " dialog
      }
    }
    # One frame of lines ends: quiet when no line edits and nothing is held before or after.
    function frame_ends(i, calm, w, found, k) {
      if (count == 0) return
      calm = !holding()
      found = 0
      for (i = 1; i <= count; ++i) {
        if (!mine[index_of[i]] && !quiet(lines[i])) calm = 0
        hold(lines[i])
        if (index_of[i] in probe) here[++found] = probe[index_of[i]]
        # Characters typed into a field are its value once the focus leaves it: a click or a
        # window shown or closed then edits, as it should. The clicks into a dialog waiting for
        # them leave the focus where it is.
        split(lines[i], w, /[[:space:]]+/)
        if (lines[i] ~ /^[[:space:]]*[0-9]+[[:space:]]+(char|key)[[:space:]]/) typing = 1
        else if (mine[index_of[i]] && w[2] == "clickcontrol") ;
        else if (lines[i] ~ /^[[:space:]]*[0-9]+[[:space:]]+(click|dblclick|down|clickobject|clickcontrol|control|tree|close|command)[[:space:]]/) {
          if (typing) calm = 0
          typing = 0
        }
      }
      if (calm && holding()) calm = 0
      if (calm && first < 0) first = at
      if (calm) last = at
      if (!calm && first >= 0) stretch_ends(at - 1)
      # Only the dialogs of a stretch are probed.
      if (calm) for (k = 1; k <= found; ++k) probes[++nprobes] = here[k]
      count = 0
    }
    function stretch_ends(after, k, p) {
      print first - 1 keep first "-" last "-before.wld"
      print after keep first "-" last "-after.wld"
      for (k = 1; k <= nprobes; ++k) {
        split(probes[k], p, " ")
        print p[1] + 1 keep first "-" last "-open-" p[1] "-" p[2] ".wld"
      }
      nprobes = 0
      first = -1
    }
    BEGIN {
      first = -1; count = 0; frames = 0; total = 0; nprobes = 0
      n = split(openers, o, /[[:space:]]+/)
      for (i = 1; i + 1 <= n; i += 2) opens[o[i]] = o[i + 1]
      print "0" keep "start.wld"
    }
    /^[[:space:]]*[0-9]+[[:space:]]/ { all[++total] = $0; next }
    { print }
    END {
      cancelled_dialogs()
      for (t = 1; t <= total; ++t) {
        split(all[t], f, /[[:space:]]+/)
        if (count > 0 && f[1] + 0 != at) frame_ends()
        if (count == 0) { ++frames; free[frames] = !holding(); verbs[frames] = "" }
        at = f[1] + 0
        lines[++count] = all[t]
        index_of[count] = t
        numbers[frames] = at
        verb = f[2] ((f[2] == "down" || f[2] == "up") ? " " f[3] : "")
        verbs[frames] = verbs[frames] (verbs[frames] == "" ? "" : ",") verb
        print all[t]
      }
      frame_ends(); if (first >= 0) stretch_ends(last + 1)
      # The drags of the left button with nothing held before: a frame of pointer moves and the
      # press, frames of moves only, a frame of the release alone.
      for (k = 1; k <= frames; ++k) {
        if (!free[k] || verbs[k] !~ /(^|,)down left$/ || verbs[k] ~ /(^|,)(down left|[^mp][^,]*),/) continue
        for (m = k + 1; m <= frames && verbs[m] ~ /^move(,move)*$/; ++m) ;
        if (m > frames || verbs[m] != "up left") continue
        name = keep "drag-" numbers[k] "-" numbers[m]
        print numbers[k] - 1 name "-before.places"
        print numbers[k] name "-begun.places"
        print numbers[m] name "-after.places"
      }
    }' | sort -s -n -k1,1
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
  local program=$1 dir=$2 file=$3 made=$4 group rc held kept differs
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
    if [ "$kept" -lt "$held" ]; then
      echo "left: $file reads back shorter without a word ($kept of $held chunks)"
    elif [ $group = world ] && [ "$made" = 0 ]; then
      # A world the run saved: the same places, models and logic once read back.
      differs=$(same_world "$dir/$file" "$dir/.check-out")
      [ -z "$differs" ] || echo "left: $file reads back otherwise: $differs"
      rm -f "$dir/.check-out".[ab].*
    fi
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
    find . -path ./monkey-checks -prune -o -type f \( -iname '*.wld' -o -iname '*.tmf' -o -iname '*.gam' -o -iname '*.pln' \) -newer .started -print |
      sed 's|^\./||'
    cat .damaged 2>/dev/null
  } | sort -u)
  rm -f "$dir/.check-out" "$dir/.check-out.bak" "$dir/check.txt"
}

# over_the_game DIR: an editor window that a "windows" line saw shown while the game had the
# screen (the main window's title without the editor's " - Editor [...]"), as "over the game:
# Window ID "CAPTION"".
over_the_game() {
  awk '/^Main window title "/ { game = index($0, " - Editor [") == 0; next }
    game && /^Window [0-9]+ ".*" at .* shown$/ { sub(/ at [-0-9]+ [-0-9]+ size .*/, ""); print "over the game: " $0; exit }' \
    "$1/log.txt" 2>/dev/null
}

# same_world A B: how the worlds A and B differ as `varek-tool world dump` and `world logic` show
# them (the first line that differs, "A | B"), empty when they do not.
same_world() {
  local kind
  for kind in dump logic; do
    # Without the dump's first line, which names the file.
    "$tool" world "$kind" "$1" 2>&1 | sed '1{/^file /d}' >"$2.a.$kind"
    "$tool" world "$kind" "$2" 2>&1 | sed '1{/^file /d}' >"$2.b.$kind"
    if ! cmp -s "$2.a.$kind" "$2.b.$kind"; then
      diff "$2.a.$kind" "$2.b.$kind" | awk -v kind="$kind" '/^</ && !a { a = substr($0, 3) } /^>/ && !b { b = substr($0, 3) }
        END { sub(/^ +/, "", a); sub(/^ +/, "", b); printf "%s: %s | %s\n", kind, substr(a, 1, 70), substr(b, 1, 70) }'
      return
    fi
  done
}

# edited_unasked DIR: the editor's witnesses (the runner's keepworld lines, see keep_worlds) that
# differ: the world as the editor read it from the file it opened (when the run damaged no file
# before its start) as "read back: ...", and a world that a stretch of steps that are no edit
# changed as "unasked edit over frames FIRST to LAST: ...". A witness the editor did not write
# (the game ran, a dialog was open, a drag held) compares nothing.
edited_unasked() {
  local dir=$1 checks=$1/monkey-checks before after span differs probe opened dialog
  [ -d "$checks" ] || return
  if [ -f "$checks/start.wld" ] && ! [ -f "$dir/.start-damaged" ]; then
    differs=$(same_world "$pristine/Varek.wld" "$checks/start.wld")
    [ -z "$differs" ] || { echo "read back: Varek.wld as the editor wrote it: $differs"; return; }
  fi
  for before in "$checks"/*-before.wld; do
    after=${before%-before.wld}-after.wld
    [ -f "$before" ] && [ -f "$after" ] || continue
    span=$(basename "${before%-before.wld}")
    # Each dialog of the stretch was open the frame after its command: the probe was refused for
    # that dialog, not written.
    opened=1
    for probe in $(grep -a -o "monkey-checks/$span-open-[0-9]*-[0-9]*\.wld" "$dir/script.txt" 2>/dev/null); do
      dialog=${probe%.wld}
      [ ! -f "$dir/$probe" ] && grep -a -q -F "Keep world $probe: not now, the dialog ${dialog##*-} \"" "$dir/log.txt" 2>/dev/null &&
        continue
      opened=0
    done
    [ $opened = 1 ] || continue
    differs=$(same_world "$before" "$after")
    [ -z "$differs" ] || { echo "unasked edit over frames ${span%-*} to ${span#*-}: $differs"; return; }
  done
}

# dragged_otherwise DIR: a drag of the left button (the runner's drag-FIRST-LAST witnesses: the
# places before its press, the selection once pressed, the places after its release) that moved
# a node neither selected when it began nor held by one that was, or moved two nodes by other
# offsets ("drag over frames FIRST to LAST: ..."). A group's place is the middle of what it holds:
# it follows. A tree the drag's frames changed otherwise compares nothing.
dragged_otherwise() {
  local dir=$1 before begun after span line
  for before in "$dir"/monkey-checks/drag-*-before.places; do
    begun=${before%-before.places}-begun.places after=${before%-before.places}-after.places
    [ -f "$before" ] && [ -f "$begun" ] && [ -f "$after" ] || continue
    span=$(basename "${before%-before.places}")
    span=${span#drag-}
    line=$(awk 'FNR == 1 { ++file }
      { d = $1; n = FNR; rest = $0; for (i = 1; i <= 6; ++i) sub(/^[^ ]* /, "", rest) }
      file == 1 { x[n] = $4; y[n] = $5; z[n] = $6; depth[n] = d; group[n] = $3; path[n] = rest; count1 = n }
      file == 2 { sel[n] = $2; if (depth[n] != d || path[n] != rest) bad = 1; count2 = n }
      file == 3 { if (depth[n] != d || path[n] != rest) bad = 1; nx[n] = $4; ny[n] = $5; nz[n] = $6; count3 = n }
      function far(a, b) { return (a - b > 0.002 || b - a > 0.002) }
      END {
        if (bad || count1 != count2 || count1 != count3) exit
        top = 0
        for (n = 1; n <= count1; ++n) {
          # Whether it or a node above it was selected when the drag began.
          top = depth[n]; held[top] = sel[n] || (top > 0 && held[top - 1])
          if (group[n] || !(far(x[n], nx[n]) || far(y[n], ny[n]) || far(z[n], nz[n]))) continue
          if (!held[top]) { printf "moved %s, which was not selected when it began\n", path[n]; exit }
          dx = nx[n] - x[n]; dy = ny[n] - y[n]; dz = nz[n] - z[n]
          if (!seen) { seen = 1; ox = dx; oy = dy; oz = dz; first = path[n]; continue }
          # Places held by a node that moved too are its own: they keep theirs.
          if (far(dx, ox) || far(dy, oy) || far(dz, oz)) {
            printf "moved %s by (%g, %g, %g) and %s by (%g, %g, %g)\n", first, ox, oy, oz, path[n], dx, dy, dz
            exit
          }
        }
      }' "$before" "$begun" "$after")
    [ -z "$line" ] || { echo "drag over frames ${span%-*} to ${span#*-}: $line"; return; }
  done
}

# judge PROGRAM DIR RC: the finding's signature on stdout (empty: a clean run). Kinds: sanitizer,
# crash, hang, exit, internal, over the game (an editor window shown over the game), left (a
# file left behind that does not read back whole).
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
  line=$(over_the_game "$dir")
  if [ -n "$line" ]; then
    echo "$line"
    return
  fi
  line=$(edited_unasked "$dir")
  [ -n "$line" ] || line=$(dragged_otherwise "$dir")
  if [ -n "$line" ]; then
    echo "$line"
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
  if ! { prepare "$program" "$dir" && program_script "$script" "$program" >"$dir/script.txt" &&
    make_drops "$script" "$dir" && touch "$dir/.started"; }; then
    mkdir -p "$dir" && echo 0 >"$dir/frames"
    echo "exit: the installation could not be prepared"
    return
  fi
  # The world the editor opens is the installation's own unless a file was damaged before the start.
  grep -qaE '^[[:space:]]*[0-9]+[[:space:]]+start[[:space:]]' "$script" && touch "$dir/.start-damaged"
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
