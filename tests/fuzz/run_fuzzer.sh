#!/usr/bin/env bash
# Runs a fuzz target for a bounded time, seeded with the corpora and finds kept in the repository.
# New inputs it finds go to a working folder in the build tree, never into the repository; a fault
# leaves its input there as crash-*, leak-*, oom-* or timeout-* and fails the run. The arguments
# after the working folder are seed folders and further libFuzzer flags (a dictionary:
# -dict=FILE), which libFuzzer tells apart by the flags' leading '-'.
#   run_fuzzer.sh FUZZER SECONDS WORK_DIR [SEED_DIR | -FLAG=VALUE]...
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
    -artifact_prefix="$work/" \
    "$work/corpus" "$@"
