#!/usr/bin/env bash
# time-test-command.sh [CORES]: times the test command as CI runs it and prints each
# phase's minutes. The committed HEAD is cloned afresh beside this checkout (so that the
# folders it expects beside it are there too) and `.ci/run` runs in it pinned to CORES
# (default "0,1": two cores) with an empty compiler cache: the cold figure. Then the clone is
# made again at the same place and run with the cache the first run filled: the warm
# figure. Logs stay in the timing folder it names. Beside each phase it prints how busy the
# pinned cores were, on average, while it ran: where they idle, phases could overlap.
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

# The cores' busy fraction every two seconds: "SECONDS BUSY", from the counters of the pinned
# cores in /proc/stat (all but idle and iowait is busy).
sample_cores() {
  local start=$1 list pattern prev cur
  list=$(taskset -c "$cores" sh -c 'grep Cpus_allowed_list /proc/self/status' | awk '{print $2}')
  pattern=$(echo "$list" | tr ',' '\n' | awk -F- '{ b = $1; e = ($2 == "" ? $1 : $2); for (i = b; i <= e; ++i) printf "^cpu%d |", i }')
  pattern=${pattern%|}
  prev=$(grep -E "$pattern" /proc/stat | awk '{ t = 0; for (i = 2; i <= NF; ++i) t += $i; idle += $5 + $6; all += t } END { print all, idle }')
  while sleep 2; do
    cur=$(grep -E "$pattern" /proc/stat | awk '{ t = 0; for (i = 2; i <= NF; ++i) t += $i; idle += $5 + $6; all += t } END { print all, idle }')
    echo "$(($(date +%s) - start)) $prev $cur" | awk '{ d = $4 - $2; if (d > 0) printf "%d %.3f\n", $1, 1 - ($5 - $3) / d }'
    prev=$cur
  done
}

# run NAME: a fresh clone, the test command in it, its log and its phases' minutes.
run() {
  local name=$1 start rc sampler
  rm -rf "$clone"
  git clone -q "$repo" "$clone"
  start=$(date +%s)
  sample_cores "$start" >"$work/$name.cpu" &
  sampler=$!
  set +e
  (cd "$clone" && taskset -c "$cores" bash .ci/run) >"$work/$name.log" 2>&1
  rc=$?
  set -e
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  local total=$(($(date +%s) - start))
  echo "$name run on cores $cores: exit $rc, $((total / 60)) min $((total % 60)) s"
  # Each phase line says when it started: the next one (or the end) closes it.
  sed -n 's/^== \(.*\) (at \([0-9]*\) s)$/\2 \1/p' "$work/$name.log" |
    awk -v end="$total" -v cpu="$work/$name.cpu" '
      { at[NR] = $1; $1 = ""; what[NR] = substr($0, 2) }
      END {
        at[NR + 1] = end
        while ((getline line < cpu) > 0) { split(line, f, " "); t[++n] = f[1]; b[n] = f[2] }
        for (i = 1; i <= NR; ++i) {
          if (what[i] == "done")
            continue
          sum = 0; count = 0
          for (k = 1; k <= n; ++k)
            if (t[k] > at[i] && t[k] <= at[i + 1]) { sum += b[k]; ++count }
          busy = count ? sprintf("%3.0f %% busy", 100 * sum / count) : ""
          printf "  %-55s %5.1f min  %s\n", what[i], (at[i + 1] - at[i]) / 60, busy
        }
      }'
  tail -n 1 "$work/$name.log" | sed 's/^/  /'
}

echo "timing in $work"
run cold
run warm
