# seed-loop.sh, sourced by the monkey and the value fuzzer: runs `one PROGRAM SEED` in the
# background for each program of `program_list`, over the seeds of `seeds` (comma-separated), or,
# when it is empty, over seeds counted up from `first_seed` (else one from the clock) until
# `minutes` have passed since `started`; at most `jobs` at once; returns when all have ended.
run_seeds() {
  local seed program deadline
  if [ -n "$seeds" ]; then
    IFS=, read -r -a seed_list <<<"$seeds"
    for seed in "${seed_list[@]}"; do
      for program in "${program_list[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        one "$program" "$seed" &
      done
    done
  else
    seed=${first_seed:-$(($(date +%s) % 1000000 * 1000))}
    deadline=$((started + minutes * 60))
    while [ "$(date +%s)" -lt "$deadline" ]; do
      for program in "${program_list[@]}"; do
        [ "$(date +%s)" -lt "$deadline" ] || break
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        one "$program" "$seed" &
      done
      seed=$((seed + 1))
    done
  fi
  wait
}
