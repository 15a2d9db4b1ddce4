#!/bin/sh
# The whole road with the command line: tarvolin-cli convert (import, enrichment, select all,
# export) of generated ЕГИССО files of 100k and 1M lines with the sample references.
#   bench/convert_bench.sh [BUILD_DIR] [WORK_DIR]
# BUILD_DIR defaults to build/release (cmake --preset release && cmake --build build/release),
# WORK_DIR to /tmp/tarvolin-bench; the generated files are kept there for the next run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
work=${2:-/tmp/tarvolin-bench}
cli=$build/src/cli/tarvolin-cli
mkdir -p "$work"

for lines in 100000 1000000; do
    input=$work/egisso_$lines.csv
    [ -f "$input" ] || /usr/bin/python3 "$root/bench/gen_egisso.py" "$lines" "$input"
    home=$work/home_$lines
    rm -rf "$home"
    mkdir -p "$home"
    cp "$root"/examples/*.xlsx "$home"/
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" \
        "$cli" --home "$home" convert "$input" --supplier 2900101 > "$work/convert_$lines.log"
    read -r wall user sys peak < "$work/time.txt"
    records=$(sed -n 's/^В таблице \([0-9]*\) записей$/\1/p' "$work/convert_$lines.log" | tail -1)
    package=$(sed -n 's/^Файл выгрузки: //p' "$work/convert_$lines.log")
    echo "$lines lines, $records records: $wall s wall ($user s user, $sys s system)," \
        "$(awk "BEGIN { printf \"%.0f\", $records / $wall }") records/s," \
        "peak $peak KB = $(awk "BEGIN { printf \"%.0f\", $peak * 1024 / $records }") bytes/record," \
        "package $(stat -c %s "$package") bytes"
done
