#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer, which also makes the fuzzers), the
# thread tests under ThreadSanitizer and a short run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each phase says when it starts, so a slow CI run shows where its time went.
phase() { echo "== $1 (at ${SECONDS} s)"; }
phase "packages"
bash scripts/deps.sh
jobs=$(nproc)
phase "format and floor plan"
bash scripts/check-format.sh
bash scripts/check-floor-plan.sh
export VAREK_NONINTERACTIVE=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
# The tests run side by side, one per core, and every program draws with the software renderer:
# its own drawing threads only add waits and switches between them (two runs at once on two
# cores finished in 34 s instead of 39 s, with 7 % less processor time).
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# Without a session bus the window library's start forks a bus launcher from a process whose
# sound threads already run; under the address sanitizer that child can hang on the allocator's
# lock. Test machines have no session bus to lose.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-disabled:}"
# Tests open real windows: they run against a virtual X display.
xrun() { xvfb-run -a -s "-screen 0 1024x768x24" "$@"; }
passed=0
failed=0
# runtests DIR TIMEOUT [CTEST OPTIONS]: ctest in one build folder; its counts add to the totals.
runtests() {
  local out rc total bad dir=$1 timeout=$2
  shift 2
  out=$(mktemp)
  set +e
  (cd "$dir" && xrun ctest --output-on-failure -j "$jobs" --timeout "$timeout" "$@") 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  set -e
  bad=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$out" | tail -n 1)
  # Most test programs run their tests in one process: what counts is the tests that passed,
  # as each program's own summary says, and the ctest runs that failed.
  local good
  good=$(gtestspassed "$dir")
  local names name again=() stand=()
  names=$(sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|SEGFAULT\|Subprocess aborted\|Child aborted\|Exception\|OTHER_FAULT\|Not Run\)).*/\1/p' "$out")
  rm -f "$out"
  # The address sanitizer's leak check sometimes crashes in its own walk over the threads at the
  # exit of a window test on a loaded machine ("Tracer caught signal 11"), after the test passed.
  # Such a test runs once more on its own; every other failure stands.
  if [ "$rc" -ne 0 ] && [ -n "$names" ]; then
    while IFS= read -r name; do
      if testoutput "$dir" "$name" | grep -q "Tracer caught signal"; then again+=("$name"); else stand+=("$name"); fi
    done <<<"$names"
    if [ ${#stand[@]} -eq 0 ]; then
      rc=0
      for name in "${again[@]}"; do
        echo "== $name: the leak checker crashed at its exit; once more"
        if (cd "$dir" && xrun ctest --output-on-failure --timeout "$timeout" -R "^${name}\$"); then
          bad=$((bad - 1))
          good=$((good + $(gtestspassed "$dir")))
        else
          rc=1
        fi
      done
    fi
  fi
  passed=$((passed + ${good:-0}))
  failed=$((failed + ${bad:-0}))
  if [ "$rc" -ne 0 ]; then
    # The end of the output is what a CI summary shows: each failure's own lines go there too.
    while IFS= read -r name; do
      [ -n "$name" ] || continue
      echo "== output of $name"
      testoutput "$dir" "$name" | tail -n 40
    done <<<"$names"
    echo "$passed passed, $failed failed"
    exit "$rc"
  fi
}
# gtestspassed DIR: the tests that passed in the last ctest run in DIR, by their programs' summaries.
gtestspassed() {
  sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' "$1/Testing/Temporary/LastTest.log" |
    awk '{ n += $1 } END { print n + 0 }'
}
# testoutput DIR NAME: what one test of the last ctest run in DIR printed.
testoutput() {
  awk -v name="$2" '/^[0-9]+\/[0-9]+ Testing: / { on = (substr($0, index($0, ": ") + 2) == name) } on' \
    "$1/Testing/Temporary/LastTest.log"
}

phase "normal build"
# Line tables (-g1) are debug information enough for a test build's reports; full debug
# information costs a quarter of the compile.
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
# Whatever still runs in the background ends with the command.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
# The sanitizer build (clang builds its tests and the fuzzers from one compile of the sources)
# starts here in the background at the lowest priority: the whole-program runs below leave a
# quarter of the cores idle while their programs start, wait for the display and end. A folder
# configured with another compiler is made anew.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
if [ ! -f build-asan/CMakeCache.txt ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAREK_SANITIZE=ON -DVAREK_BENCH=OFF \
    -DVAREK_PROGRAM_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
nice -n 19 cmake --build build-asan -j "$jobs" >build-asan/background.log 2>&1 &
asanbuild=$!
# Every test runs here, the whole-program runs (label "program") too: nearly all of their time
# is the software renderer's, which the sanitizer build cannot check but doubles (its own code
# compiled with the sanitizers and the fuzzers' counters holds the renderer up). The sanitizer
# build runs the unit tests, and drives the three programs through the monkey and the value
# fuzzer below.
runtests build 600

phase "sanitizer build (ASan + UBSan, with the fuzzers)"
# What the background build did not finish (or its error) is built and shown here.
wait "$asanbuild" || true
cmake --build build-asan -j "$jobs"

# The thread tests' build (clang at -O1, as the sanitizer's makers advise: a quarter quicker
# to compile than gcc) starts here in the background at the lowest priority: it takes the
# moments the sanitizer tests leave the cores idle, and the thread phase below finishes what
# it did not. Half the jobs, to keep the memory of two builds in bounds.
if [ -f build-tsan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-tsan/CMakeCache.txt; then
  rm -rf build-tsan
fi
if [ ! -f build-tsan/CMakeCache.txt ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAREK_TSAN=ON -DVAREK_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
fi
nice -n 19 cmake --build build-tsan -j "$(((jobs + 1) / 2))" --target varek_thread_tests >build-tsan/background.log 2>&1 &
tsanbuild=$!
runtests build-asan 900 -LE program

phase "monkey and value fuzzer (a few fixed seeds per program), the fuzzers beside them"
# Each fuzzer (libFuzzer, a few seconds each) keeps one core for its 4 s: they run side by
# side, one per core, beside the monkey's programs, which leave cores idle while they start;
# their endings are shown in a fixed order at the end.
fuzzlogs=$(mktemp -d)
runfuzzer() {
  local f=$1 name work
  name=$(basename "$f")
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  set +e
  # An input that takes over 10 s is a hang (the default of 20 minutes hides every one);
  # memory still held at the end of a run is a leak.
  # What a fuzzer finds is kept in the build folder, not in the checkout.
  mkdir -p build-asan/fuzz-findings
  # A fuzzer of a nested format may make longer inputs than the default (its .options).
  local options=()
  if [ -f "$f.options" ]; then read -ra options <"$f.options"; fi
  "$f" -max_total_time=4 -timeout=10 -detect_leaks=1 -rss_limit_mb=4096 -print_final_stats=0 "${options[@]}" \
    "-artifact_prefix=build-asan/fuzz-findings/$name-" "$work" >"$fuzzlogs/$name.log" 2>&1
  echo $? >"$fuzzlogs/$name.rc"
  set -e
  rm -rf "$work"
}
fuzzers=()
for f in build-asan/fuzz/*/fuzz_* build-asan/fuzz/fuzz_*; do
  [ -x "$f" ] && [ -f "$f" ] || continue
  fuzzers+=("$f")
done
(
  for f in "${fuzzers[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    runfuzzer "$f" &
  done
  wait
) &
fuzzing=$!
# Random input for the three programs of the sanitizer build; a longer run is
# `scripts/monkey.sh --minutes N`. A finding is kept unshrunk here: replay its script with --shrink.
if ! bash scripts/monkey.sh --build build-asan --seeds 1,10 --length 20 --jobs "$jobs" --no-shrink; then
  echo "monkey findings: build-asan/monkey/findings (scripts/monkey.sh --replay PROGRAM SCRIPT --shrink)"
  failed=$((failed + 1))
  echo "$passed passed, $failed failed"
  exit 1
fi
# One number of the sample world made odd at a time, the game and the editor played on it; a
# longer run is `scripts/value-fuzz.sh --minutes N`.
if ! bash scripts/value-fuzz.sh --build build-asan --seeds 3,5,6 --jobs "$jobs"; then
  echo "value fuzzer findings: build-asan/value-fuzz/findings (scripts/value-fuzz.sh --seeds SEED --programs PROGRAM)"
  failed=$((failed + 1))
  echo "$passed passed, $failed failed"
  exit 1
fi
# Neither of them ends a game with the gang holding a thing. The hero takes a matchbook from the
# bar's counter and the player quits (Alt+F4, yes): each thing the gang holds is a copy of its
# definition, which the game frees when it ends; one lost on the way is a leak the check reports
# (a finding). The autosave shows the matchbook held, or the road proves nothing.
road=build-asan/held-road
rm -rf "$road" && mkdir -p "$road"
cat >"$road/script.txt" <<'EOF_ROAD'
10 wheel -16
12 down right 320 240
14 move 360 240
15 move 400 240
16 move 440 240
17 move 480 240
18 up right 480 240
30 click left 10 245    # down the west pavement
100 click left 10 140   # the bar's terrace
225 point Streichhoelzer
226 down left
243 bubble middle       # take it: in the hero's hands by frame 300
245 up left
315 key MENU down
316 key F4 press
317 key MENU up
345 move 256 193        # yes
347 down left
349 up left
EOF_ROAD
if ! bash scripts/monkey.sh --build build-asan --sample "$PWD/build-asan/monkey/sample" --out "$PWD/$road" \
  --replay game "$road/script.txt"; then
  echo "the road that ends with the gang holding a thing: $road/runs/replay"
  failed=$((failed + 1))
  echo "$passed passed, $failed failed"
  exit 1
fi
build-asan/tools/varek-tool/varek-tool game dump "$road/runs/replay/Savegame/game000.gam" >"$road/autosave.txt" 2>&1 || true
if ! grep -q '^ *kind [0-9]* "Streichhoelzer"' "$road/autosave.txt"; then
  echo "the road's game ended without the matchbook held: $road/runs/replay/log.txt, $road/autosave.txt"
  failed=$((failed + 1))
  echo "$passed passed, $failed failed"
  exit 1
fi

phase "thread tests under ThreadSanitizer"
wait "$tsanbuild" || true
cmake --build build-tsan -j "$jobs" --target varek_thread_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
runtests build-tsan 600 -L thread --no-tests=error

phase "fuzzers' results"
wait "$fuzzing" || true
ran=0
found=()
for f in "${fuzzers[@]}"; do
  name=$(basename "$f")
  echo "-- $name"
  tail -n 3 "$fuzzlogs/$name.log"
  [ "$(cat "$fuzzlogs/$name.rc")" = 0 ] || found+=("$name")
  ran=$((ran + 1))
done
rm -rf "$fuzzlogs"
echo "fuzzers run: $ran"
if [ ${#found[@]} -ne 0 ]; then
  echo "fuzzers that failed: ${found[*]}"
  echo "$passed passed, $failed failed"
  exit 1
fi
phase "done"
echo "$passed passed, $failed failed"
