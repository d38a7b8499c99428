#!/usr/bin/env bash
# Runs the saved-state fuzz target for a bounded time, seeded with the corpus and the finds kept
# in the repository. New inputs it finds go to a working folder in the build tree, never into the
# repository; a fault leaves its input there as crash-*, leak-*, oom-* or timeout-* and fails the
# run.
#   run_state_fuzzer.sh FUZZER SECONDS WORK_DIR SEED_DIR...
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3
shift 3

mkdir -p "$work/corpus"
exec "$fuzzer" \
    -max_total_time="$seconds" \
    -max_len=4096 \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -dict="$(dirname "$0")/state.dict" \
    -artifact_prefix="$work/" \
    "$work/corpus" "$@"
