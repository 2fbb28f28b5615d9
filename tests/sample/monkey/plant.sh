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
beat "${VAREK_EXIT_AFTER_FRAMES:-1}"
exit 0
