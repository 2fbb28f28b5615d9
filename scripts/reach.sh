#!/usr/bin/env bash
# reach.sh: which functions of the game library (GAMES/Rulo2) the whole-program runs never execute.
#
# Builds the coverage flavour (gcc --coverage, in build-cov; nothing of the game inlined and no
# unused static function dropped), runs the whole-program tests of tests/sample with it, and prints per
# folder of GAMES/Rulo2 the share of functions executed, counted as written in the source and
# counted as compiled (each lambda, constructor variant and template instance apart), then each
# function that was not executed and is not named in tests/sample/unreached.txt. Only the
# programs the runs start count (the game, the editor, the tool, the launcher): the test programs
# and the sample maker zero their own counters before they exit.
#
#   bash scripts/reach.sh              build, run, count
#   bash scripts/reach.sh --count      count the last run's counters again (after editing the list)
#   bash scripts/reach.sh -R PATTERN   run only the whole-program tests matching PATTERN (ctest -R)
#   bash scripts/reach.sh --jobs N     parallel builds and tests (default: the cores)
#
# tests/sample/unreached.txt holds one function a line, `FILE: FUNCTION -- REASON`, FILE from
# GAMES/Rulo2 and FUNCTION as the script prints it; `#` starts a comment line.
# Exit code: 0 when every function was executed or is listed, 1 when one is neither, 2 on a failed
# build. A whole-program test that fails is reported and the counting goes on.
# Not part of the test command: the coverage build and runs take too long for a two-core CI.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-cov
jobs=$(nproc)
run=1
pattern=""
while [ $# -gt 0 ]; do
  case $1 in
    --count) run=0 ;;
    --jobs) jobs=$2; shift ;;
    -R) pattern=$2; shift ;;
    *) echo "reach.sh: unknown option '$1' (see the script's header)" >&2; exit 2 ;;
  esac
  shift
done

if [ "$run" = 1 ]; then
  bash scripts/deps.sh
  if [ ! -f "$build/CMakeCache.txt" ]; then
    # Optimised a little: the runs would crawl at -O0, and function counts stay exact.
    cmake -S . -B "$build" -G Ninja -DVAREK_COVERAGE=ON -DVAREK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" >/dev/null
  fi
  cmake --build "$build" -j "$jobs" --target sample_tests || exit 2
  find "$build" -name '*.gcda' -delete
  export VAREK_NONINTERACTIVE=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
  export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-disabled:}"
  set +e
  (cd "$build" && xvfb-run -a -s "-screen 0 1024x768x24" ctest -L program -j "$jobs" --timeout 1200 \
    ${pattern:+-R "$pattern"} >ctest-reach.log 2>&1)
  rc=$?
  set -e
  tail -n 3 "$build/ctest-reach.log"
  if [ "$rc" -ne 0 ]; then
    echo "reach.sh: some whole-program tests failed (see $build/ctest-reach.log); counting what ran"
    sed -n '/The following tests FAILED:/,$p' "$build/ctest-reach.log"
  fi
fi

# gcov reads each object's notes (.gcno) with its counters (.gcda) beside it where a run wrote
# them; an object no run entered counts all its functions as never executed.
counts=$(mktemp -d)
trap 'rm -rf "$counts"' EXIT
find "$build/GAMES/Rulo2" -name '*.gcno' >"$counts/notes"
(
  cd "$counts"
  while IFS= read -r note; do
    gcov --json-format --stdout --object-directory "$(dirname "$OLDPWD/$note")" "$OLDPWD/$note" 2>/dev/null || true
  done <notes
) >"$counts/all.json"

python3 - "$counts/all.json" tests/sample/unreached.txt "$(pwd)" <<'EOF'
import json, os, re, sys
from collections import OrderedDict

source_root = os.path.join(sys.argv[3], "GAMES", "Rulo2") + os.sep
functions = {}  # (file, name) -> executed
raw = []  # (file, name as compiled, executed)
with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
    for line in f:
        line = line.strip()
        if not line.startswith("{"):
            continue
        data = json.loads(line)
        cwd = data.get("current_working_directory", "")
        for entry in data.get("files", []):
            path = os.path.normpath(os.path.join(cwd, entry["file"]))
            if not path.startswith(source_root):
                continue
            rel = path[len(source_root):]
            for fn in entry.get("functions", []):
                raw.append((rel, fn.get("demangled_name") or fn["name"], fn["execution_count"] > 0, fn["name"]))

def strip_groups(text, open_ch, close_ch, keep):
    out, depth = [], 0
    for ch in text:
        if ch == open_ch:
            if depth == 0:
                out.append(keep)
            depth += 1
        elif ch == close_ch and depth:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)

def source_name(name):
    """A function as written in the source: a template's instances share one name."""
    name = name.replace("std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
                        "std::string").replace("(anonymous namespace)", "{anon}")
    name = re.sub(r"\{lambda\(([^{}]|\{[^{}]*\})*?\)#\d+\}", "{lambda}", name)
    templated = "<" in name.split("(", 1)[0]
    if templated:
        name = strip_groups(name, "<", ">", "<>")
    head, paren, rest = name.partition("(")
    if " " in head:
        head = head.rsplit(" ", 1)[1]
    if templated and paren:
        return head
    return head + paren + rest


# As compiled: each mangled name apart (an inline function compiled into several objects is one).
compiled = {}
for rel, name, executed, mangled in raw:
    compiled[(rel, mangled)] = compiled.get((rel, mangled), False) or executed

# A lambda counts as part of the function around it.
for rel, name, executed, mangled in raw:
    name = source_name(name)
    if "::{lambda}" in name:
        outer = name.split("::{lambda}", 1)[0]
        if outer:
            name = outer
    functions[(rel, name)] = functions.get((rel, name), False) or executed

listed = OrderedDict()
list_file = sys.argv[2]
if os.path.exists(list_file):
    with open(list_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            head, sep, reason = line.rpartition(" -- ")
            file, sep2, name = head.partition(": ")
            if not sep or not sep2 or not reason.strip():
                print(f"{list_file}({number}): not 'FILE: FUNCTION -- REASON'")
                sys.exit(1)
            listed[(file.strip(), name.strip())] = reason.strip()

def folder(rel):
    return rel.split(os.sep, 1)[0] + "/" if os.sep in rel else "(top)"

def table(title, counts):
    by_folder = {}
    for (rel, name), executed in counts.items():
        total, done = by_folder.get(folder(rel), (0, 0))
        by_folder[folder(rel)] = (total + 1, done + (1 if executed else 0))
    print(title)
    all_total = all_done = 0
    for name in sorted(by_folder):
        total, done = by_folder[name]
        all_total += total
        all_done += done
        print(f"  {name:14} {done:5} of {total:5}  {100.0 * done / total:5.1f} %")
    if all_total == 0:
        print("reach.sh: no coverage notes found; build first")
        sys.exit(2)
    print(f"  {'all':14} {all_done:5} of {all_total:5}  {100.0 * all_done / all_total:5.1f} %")

table("Functions of the game library that the whole-program runs executed, by folder:", functions)
table("The same counted as compiled (each lambda, constructor variant and template instance apart):",
      compiled)

unexecuted = sorted(k for k, v in functions.items() if not v)
missing = [k for k in unexecuted if k not in listed]
stale = [k for k in listed if k not in functions]
now_run = [k for k in listed if functions.get(k)]
print(f"Listed as allowed to stay unexecuted ({list_file}): {len(listed)}")
for rel, name in now_run:
    print(f"  executed now, can leave the list: {rel}: {name}")
for rel, name in stale:
    print(f"  no such function any more: {rel}: {name}")
print(f"Neither executed nor listed: {len(missing)}")
for rel, name in missing:
    print(f"{rel}: {name}")
sys.exit(1 if missing else 0)
EOF
