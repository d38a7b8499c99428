#!/usr/bin/env bash
# Runs the saved-state fuzz target for a bounded time, seeded with the corpus kept in the
# repository. New inputs it finds go to a working folder in the build tree, never into the
# repository; a fault leaves its input there as crash-* and fails the run.
#   run_state_fuzzer.sh FUZZER SECONDS SEED_CORPUS WORK_DIR
set -euo pipefail
fuzzer=$1 seconds=$2 seeds=$3 work=$4

mkdir -p "$work/corpus"
exec "$fuzzer" \
    -max_total_time="$seconds" \
    -max_len=4096 \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -artifact_prefix="$work/" \
    "$work/corpus" "$seeds"
