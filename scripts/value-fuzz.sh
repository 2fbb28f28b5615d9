#!/usr/bin/env bash
# The value fuzzer: the sample world with one of its numbers set to an odd value (NaN, an
# infinity, -1, zero, 1e30, the ends of the whole numbers, the object's own number; `varek-tool
# world odd-value`, which walks the file as its readers do), played by the game and opened by the
# editor of the sanitizer build for a few hundred fixed steps with a short monkey script (a
# walk, a few clicks), each run judged as the monkey judges it (scripts/monkey.sh --replay). A
# sanitizer report, a crash, a hang (no frame for --hang-seconds), an exit code other than 0, a
# log line that names an internal error, a file left behind that does not read back, a single
# allocation beyond --memory-mb or resident memory beyond twice that is a finding: its field,
# value, world, script, output and log are kept in OUT/findings/PROGRAM-SEED. A world the game
# refuses as damaged, with its message, is no finding: that is what the reader's check is for.
#
#   scripts/value-fuzz.sh --minutes N      random seeds for N minutes
#   scripts/value-fuzz.sh --seeds 1,2,3    these seeds (the test command runs a few)
#   scripts/value-fuzz.sh --count          the fields and values the fuzzer knows
# Options: --programs game,editor  --frames N (300)  --length EVENTS of the script (12)
#   --build DIR (build-asan)  --out DIR (BUILD/value-fuzz)  --hang-seconds S (10)
#   --memory-mb M (1024)  --first-seed S  --jobs N (1: runs side by side)
# A seed stands for the same field and value as long as the sample world is the same: a finding
# is run again with `--seeds SEED --programs PROGRAM`.
# Exit code: 0 without findings, 1 with, 2 for a wrong call. The figures are printed at the
# end and kept in OUT/figures.txt, one line a run: program seed frames finding-or-clean field.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

build=build-asan out="" minutes="" seeds="" programs="game,editor" frames=300 length=12 hang=10
memory=1024 first_seed="" count=0 jobs=1
usage() {
  sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
  --minutes) minutes=$2; shift 2 ;;
  --seeds) seeds=$2; shift 2 ;;
  --programs) programs=$2; shift 2 ;;
  --frames) frames=$2; shift 2 ;;
  --length) length=$2; shift 2 ;;
  --build) build=$2; shift 2 ;;
  --out) out=$2; shift 2 ;;
  --hang-seconds) hang=$2; shift 2 ;;
  --memory-mb) memory=$2; shift 2 ;;
  --first-seed) first_seed=$2; shift 2 ;;
  --jobs) jobs=$2; shift 2 ;;
  --count) count=1; shift ;;
  *) usage ;;
  esac
done
case $build in /*) ;; *) build=$here/$build ;; esac
out=${out:-$build/value-fuzz}
case $out in /*) ;; *) out=$PWD/$out ;; esac
[ -n "$minutes" ] || [ -n "$seeds" ] || [ $count = 1 ] || usage
for n in "$frames" "$length" "$hang" "$memory" "$jobs" ${minutes:+"$minutes"} ${first_seed:+"$first_seed"}; do
  [[ $n =~ ^[0-9]+$ ]] || usage
done
[[ -z $seeds || $seeds =~ ^[0-9]+(,[0-9]+)*$ ]] || usage
[[ $programs =~ ^(game|editor)(,(game|editor))*$ ]] || usage

tool=$build/tools/varek-tool/varek-tool
for f in "$tool" "$build/tools/make-sample-data/make-sample-data" "$build/GAMES/Rulo2/Varek" "$build/GAMES/Rulo2/VarekEdit"; do
  [ -x "$f" ] || { echo "value-fuzz: $f is missing: build the programs first" >&2; exit 2; }
done
mkdir -p "$out/findings"
# Memory a program still holds at exit is a leak, and so a finding.
export LSAN_OPTIONS=detect_leaks=1
pristine=$out/sample
if [ ! -f "$pristine/.made" ] || [ "$build/tools/make-sample-data/make-sample-data" -nt "$pristine/.made" ]; then
  rm -rf "$pristine"
  if ! "$build/tools/make-sample-data/make-sample-data" "$pristine" >"$out/sample.log" 2>&1; then
    echo "value-fuzz: the sample installation could not be made:" >&2
    cat "$out/sample.log" >&2
    exit 2
  fi
  touch "$pristine/.made"
fi
if [ $count = 1 ]; then
  exec "$tool" world odd-value "$pristine/Varek.wld" --count
fi

# A single allocation the file's values make beyond the bound, or resident memory beyond twice
# it, is a sanitizer report, and so a finding.
export ASAN_OPTIONS="detect_leaks=1:max_allocation_size_mb=$memory:hard_rss_limit_mb=$((memory * 2))"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# one PROGRAM SEED: the odd world, a script, one run judged by the monkey's replay.
one() {
  local program=$1 seed=$2 work=$out/work-$1-$2 field signature rc dir
  rm -rf "$work"
  mkdir -p "$work"
  # The installation with the odd world in place of the sample's (its other files linked).
  cp -al "$pristine" "$work/sample" 2>/dev/null || cp -a "$pristine" "$work/sample"
  rm -f "$work/sample/Varek.wld"
  if ! field=$("$tool" world odd-value "$pristine/Varek.wld" "$work/sample/Varek.wld" "$seed" 2>&1); then
    echo "value-fuzz: no odd world for seed $seed: $field" >&2
    return 1
  fi
  if ! "$tool" monkey "$program" "$seed" "$length" --world "$pristine/Varek.wld" --frames "$frames" \
    >"$work/generated.txt" 2>"$work/tool.txt"; then
    echo "value-fuzz: the script generator failed for $program $seed: $(head -c 300 "$work/tool.txt")" >&2
    return 1
  fi
  # The world stays the odd one: no other is dropped on the window, and no file is damaged
  # besides (a finding is the field's). The run ends at --frames.
  grep -a -v -E '^[[:space:]]*[0-9]+[[:space:]]+drop[[:space:]]' "$work/generated.txt" |
    sed -E 's/^([[:space:]]*[0-9]+[[:space:]]+start[[:space:]].*[^[:space:]])[[:space:]]+#[[:space:]]*make[[:space:]].*/\1/' |
    awk -v end="$frames" '!($1 ~ /^[0-9]+$/) || $1 + 40 <= end' >"$work/script.txt"
  replay() {
    bash "$here/scripts/monkey.sh" --build "$build" --out "$work/monkey" --sample "$work/sample" \
      --hang-seconds "$1" --frames "$frames" --replay "$program" "$work/script.txt" >"$work/replay.txt" 2>&1
    rc=$?
    signature=$(sed -n 's/^finding: //p' "$work/replay.txt")
  }
  replay "$hang"
  # A loaded machine may hold a frame back that long: a hang is one when a run with three times
  # the time hangs too.
  if [ "$signature" = hang ]; then
    replay $((hang * 3))
    [ -n "$signature" ] || echo "value-fuzz: $program seed $seed: no frame for $hang s once, then clean"
  fi
  [ $rc = 0 ] || [ -n "$signature" ] || signature="the run could not be judged: $(tail -n 1 "$work/replay.txt")"
  local ran
  ran=$(sed -n 's/^frames: //p' "$work/replay.txt")
  echo "$program $seed ${ran:-0} ${signature:-clean} | ${field#field }" >>"$figures"
  if [ -n "$signature" ]; then
    echo "value-fuzz: FINDING $program seed $seed: $signature; $field"
    dir=$out/findings/$program-$seed
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "$field" >"$dir/field"
    echo "$signature" >"$dir/finding"
    cp "$work/sample/Varek.wld" "$dir/odd.wld"
    cp "$work/script.txt" "$work/replay.txt" "$dir/"
    for f in output.txt log.txt stack.txt; do
      [ -f "$work/monkey/runs/replay/$f" ] && cp "$work/monkey/runs/replay/$f" "$dir/$f"
    done
  fi
  rm -rf "$work"
}

figures=$out/figures.txt
: >"$figures"
IFS=, read -r -a program_list <<<"$programs"
started=$(date +%s)
# shellcheck source=scripts/seed-loop.sh
source "$here/scripts/seed-loop.sh"
run_seeds
runs=$(wc -l <"$figures")
found=$(grep -vc ' clean | ' "$figures")
echo "value-fuzz: $runs runs, $(sort -u -t'|' -k2 "$figures" | wc -l) fields changed, $found findings in $(($(date +%s) - started)) s"
"$tool" world odd-value "$pristine/Varek.wld" --count | tail -n 1 | sed 's/^/value-fuzz: the world has /'
grep -v ' clean | ' "$figures" | sed 's/^/  finding: /'
[ "$found" -eq 0 ]
