#!/bin/sh
# Before/after Markdown table of every benchmark program of two builds:
#   scripts/bench-table.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [--rounds N] [--filter REGEX]
#                          [--benchmark-filter REGEX] [--cores LIST] [--quick]
# The runs and the JSON are handled by bench_table.py beside this script.
exec python3 "$(dirname "$0")/bench_table.py" "$@"
