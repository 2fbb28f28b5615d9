#!/usr/bin/env bash
# Stands in for a program in the monkey's own tests, with faults planted on purpose: it
# reads its input script as the programs do and fails on certain lines of it, so the runner's
# judging and shrinking can be seen to find exactly those lines.
#   a "key F7 press" line together with a "wheel" line: a crash (SIGSEGV)
#   a "key F3 press" line: a hang (no frame any more)
#   a "char Oops" line: a log line naming an internal error
#   a "char Left" line: a world file left behind cut short (left.wld), and an autosave cut to
#   its tag with "char Game"; a whole copy of the world with "char Kept" (kept.wld)
#   a "char Over" line and a "windows" line (the runner's, after a game's start): a window logged
#   shown while the main window's title is the game's; "char Under": the editor's title
#   a "drop FILE" line whose FILE (made by the runner) has 1 to 63 bytes or begins with a 0
#   byte (a cut or overwritten world): a crash
#   "keepworld FILE" lines (the runner's, in the editor's script): FILE a copy of Varek.wld; with
#   a "char Moves" line, a "close" or "key DELETE press" line moves the last object of the world
#   tree in the copies written after it; with "char Reads", every copy has it moved; a FILE
#   ending in .places holds a tree of three nodes, Tisch selected and moved by the drag, with
#   "char Drags" Stuhl too; with "char Cancels", a dialog's Cancel ("clickcontrol D 2") or Esc moves
#   it, and a probe of a dialog (FILE with "-open-") is refused as while that dialog is open;
#   with "char Unopened" the same move, the probe written as when no dialog came
# Anything else: as many frames as VAREK_EXIT_AFTER_FRAMES asks for, exit code 0.
script=${VAREK_INPUT_SCRIPT:?}
beat() { [ -n "${VAREK_HEARTBEAT:-}" ] && printf '%10d\n' "$1" >"$VAREK_HEARTBEAT"; }
beat 0
if grep -q ' key F3 press' "$script"; then
  exec sleep 100000
fi
if grep -q ' key F7 press' "$script" && grep -q ' wheel ' "$script"; then
  # The frames up to the later of the two lines ran.
  beat "$(grep -E ' (key F7 press|wheel )' "$script" | awk '{ if ($1 > m) m = $1 } END { print m }')"
  kill -SEGV $$
fi
# The files dropped; the comment (the runner's recipe) is not part of the name.
while IFS= read -r file; do
  [ -f "$file" ] || continue
  size=$(stat -c %s "$file")
  if [ "$size" -gt 0 ] && { [ "$size" -lt 64 ] || [ "$(head -c 1 "$file" | od -An -tx1 | tr -d ' ')" = 00 ]; }; then
    beat "$(grep -F " drop $file" "$script" | awk '{ print $1; exit }')"
    kill -SEGV $$
  fi
done < <(sed -nE 's/^[[:space:]]*[0-9]+[[:space:]]+drop[[:space:]]+([^#]*[^#[:space:]])([[:space:]]+#.*)?$/\1/p' "$script")
if grep -q ' char Oops' "$script"; then
  echo "Internal error: the plant's planted fault" >log.txt
fi
if grep -q ' windows' "$script"; then
  grep -q ' char Over' "$script" && printf '%s\n' 'Main window title "Varek"' \
    'Window 400 "Edit AttackPoints" at 405 52 size 230 x 200 shown' >>log.txt
  grep -q ' char Under' "$script" && printf '%s\n' 'Main window title "Varek - Editor [Varek.wld]"' \
    'Window 400 "Edit AttackPoints" at 405 52 size 230 x 200 shown' >>log.txt
fi
if grep -q ' char Left' "$script"; then
  head -c 100000 Varek.wld >left.wld
fi
if grep -q ' char Game' "$script"; then
  mkdir -p Savegame && printf 'GAME' >Savegame/game000.gam
fi
if grep -q ' char Kept' "$script"; then
  cp Varek.wld kept.wld
fi
# The witnesses; the last node's x (its chunk's body from byte 12 on: id, then x) made other.
moved_at=-1
grep -q ' char Moves' "$script" &&
  moved_at=$(grep -E '^[[:space:]]*[0-9]+[[:space:]]+(close |key DELETE press)' "$script" | awk '{ print $1; exit }')
grep -q ' char Reads' "$script" && moved_at=-2
grep -q -E ' char (Cancels|Unopened)' "$script" &&
  moved_at=$(grep -E '^[[:space:]]*[0-9]+[[:space:]]+(clickcontrol [0-9]+ 2|key ESCAPE press)' "$script" | awk '{ print $1; exit }')
while read -r frame file; do
  mkdir -p "$(dirname "$file")"
  case $file in
  *-after.places)
    stool="2 0 2"
    grep -q ' char Drags' "$script" && stool="3 0 2"
    printf '0 0 1 1 0 1 Strasse\n1 1 0 2 0 1 Tisch\n1 0 0 %s Stuhl\n' "$stool" >"$file"
    continue ;;
  *.places)
    printf '0 0 1 1 0 1 Strasse\n1 %d 0 1 0 1 Tisch\n1 0 0 2 0 2 Stuhl\n' "$([[ $file == *-begun.places ]] && echo 1 || echo 0)" >"$file"
    continue ;;
  esac
  if [[ $file == *-open-*.wld ]] && grep -q ' char Cancels' "$script"; then
    dialog=${file%.wld}
    echo "Keep world $file: not now, the dialog ${dialog##*-} \"Dialog\" is open" >>log.txt
    continue
  fi
  cp Varek.wld "$file"
  if [ "$moved_at" = -2 ] || { [ -n "$moved_at" ] && [ "$moved_at" -ge 0 ] && [ "$frame" -gt "$moved_at" ]; }; then
    node=$(grep -obUa NODE "$file" | tail -n 1 | cut -d: -f1)
    printf '\xc1' | dd of="$file" bs=1 seek=$((node + 27)) conv=notrunc status=none
  fi
done < <(sed -nE 's/^[[:space:]]*([0-9]+)[[:space:]]+keepworld[[:space:]]+([^#]*[^#[:space:]]).*/\1 \2/p' "$script")
beat "${VAREK_EXIT_AFTER_FRAMES:-1}"
exit 0
