#!/usr/bin/env bash
# Times the import of generated ЕГИССО files of 100k and 1M lines with tarvolin-cli, next to
# iconv converting the same file, and prints wall time, CPU time and peak memory.
#
#   bench/run_import_bench.sh [CLI] [WORKDIR]
#
# CLI defaults to the release build (cmake --preset release && cmake --build build/release -j2);
# WORKDIR (default /tmp/tarvolin-import-bench) keeps the generated files between runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/release/src/cli/tarvolin-cli}
work=${2:-/tmp/tarvolin-import-bench}
mkdir -p "$work/home"

# Runs a command under /usr/bin/time; sets wall, cpu (user + system) and rss_kb.
measure() {
    local out=$1
    shift
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >"$out" || true
    # The last line: a failing command adds a line of its own before it.
    read -r wall user sys rss_kb < <(tail -n 1 "$work/time.txt")
    cpu=$(echo "$user + $sys" | bc)
}

# The program's own footprint: a file with the header alone.
head -n 1 "$here/../examples/egisso_sample.csv" >"$work/header_only.csv"
measure /dev/null "$cli" --home "$work/home" import-egisso "$work/header_only.csv"
base_kb=$rss_kb

printf '%-8s %-7s %8s %8s %10s %9s %s\n' lines tool wall_s cpu_s peak_MB B/record note
for lines in 100000 1000000; do
    file=$work/egisso_$lines.csv
    [ -f "$file" ] || python3 "$here/gen_egisso.py" "$lines" "$file"

    measure /dev/null iconv -f cp1251 -t utf-8 "$file"
    iconv_wall=$wall iconv_cpu=$cpu
    printf '%-8s %-7s %8s %8s %10d\n' "$lines" iconv "$wall" "$cpu" $((rss_kb / 1024))

    measure "$work/log.txt" "$cli" --home "$work/home" import-egisso "$file"
    records=$(sed -n 's/^В таблице \([0-9]*\) записей$/\1/p' "$work/log.txt" | tail -n 1)
    per_record=$(((rss_kb - base_kb) * 1024 / records))
    printf '%-8s %-7s %8s %8s %10d %9d %s\n' "$lines" import "$wall" "$cpu" $((rss_kb / 1024)) "$per_record" \
        "records $records; wall x$(echo "scale=2; $wall / $iconv_wall" | bc), cpu x$(echo "scale=2; $cpu / $iconv_cpu" | bc) of iconv"

    # The floor for any import that keeps its records in memory: writing as many fresh bytes
    # as the import holds. On machines where a page fault is dear it weighs more than iconv.
    measure /dev/null python3 -c "b'\x01' * $(((rss_kb - base_kb) * 1024))"
    printf '%-8s %-7s %8s %8s %10d %9s %s\n' "$lines" touch "$wall" "$cpu" $((rss_kb / 1024)) - \
        "writing the import's memory once"
done
echo "B/record: peak memory above the program's own ${base_kb} KB, per imported record"
