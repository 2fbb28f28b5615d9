#!/usr/bin/env bash
# time-test-command.sh [CORES]: times the test command as CI runs it and prints each
# phase's minutes. The committed HEAD is cloned afresh beside this checkout (so that the
# folders it expects beside it are there too) and `.ci/run` runs in it pinned to CORES
# (default "0,1": two cores) with an empty compiler cache: the cold figure. Then the clone is
# made again at the same place and run with the cache the first run filled: the warm
# figure. Logs stay in the timing folder it names.
set -euo pipefail
cores=${1:-0,1}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "$(dirname "$repo")/varek-timing.XXXXXX")
clone=$work/varek
export CCACHE_DIR=$work/ccache
mkdir -p "$CCACHE_DIR"
if [ -d "$(dirname "$repo")/shared" ]; then
  ln -s "$(dirname "$repo")/shared" "$work/shared"
fi

# run NAME: a fresh clone, the test command in it, its log and its phases' minutes.
run() {
  local name=$1 start rc
  rm -rf "$clone"
  git clone -q "$repo" "$clone"
  start=$(date +%s)
  set +e
  (cd "$clone" && taskset -c "$cores" bash .ci/run) >"$work/$name.log" 2>&1
  rc=$?
  set -e
  local total=$(($(date +%s) - start))
  echo "$name run on cores $cores: exit $rc, $((total / 60)) min $((total % 60)) s"
  # Each phase line says when it started: the next one (or the end) closes it.
  sed -n 's/^== \(.*\) (at \([0-9]*\) s)$/\2 \1/p' "$work/$name.log" |
    awk -v end="$total" '
      { at[NR] = $1; $1 = ""; what[NR] = substr($0, 2) }
      END {
        at[NR + 1] = end
        for (i = 1; i <= NR; ++i)
          if (what[i] != "done")
            printf "  %-55s %5.1f min\n", what[i], (at[i + 1] - at[i]) / 60
      }'
  tail -n 1 "$work/$name.log" | sed 's/^/  /'
}

echo "timing in $work"
run cold
run warm
