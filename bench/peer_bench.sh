#!/bin/sh
# tarvolin-cli convert against the same job done the ordinary way with pandas
# (bench/peer_pandas.py), with iconv decoding the file as the floor any import stands on.
# Generated ЕГИССО files of 100k and 1M lines, the sample references.
#   bench/peer_bench.sh [BUILD_DIR] [WORK_DIR]
# BUILD_DIR defaults to build/release, WORK_DIR to /tmp/tarvolin-bench; the generated files are
# kept there for the next run. The peer needs Debian's python3-pandas and python3-openpyxl.
# Times are wall seconds (user and system in brackets), peaks the largest resident set.
# The two packages are compared at the end of each size, random fields left out.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
work=${2:-/tmp/tarvolin-bench}
cli=$build/src/cli/tarvolin-cli
python=/usr/bin/python3
if [ ! -x "$cli" ]; then
    echo "$cli not found: build the release first" >&2
    exit 1
fi
mkdir -p "$work"
times=$work/peer_time.txt

# Runs a command under /usr/bin/time and sets wall, user, sys and peak (KB) from it.
timed() {
    /usr/bin/time -f "%e %U %S %M" -o "$times" "$@"
    read -r wall user sys peak < "$times"
}

report() {
    printf '  %-28s %7s s (%s user, %s sys), peak %s KB\n' "$1" "$wall" "$user" "$sys" "$peak"
}

# The middle of the five numbers in a file, one a line.
median() {
    sort -n "$1" | sed -n 3p
}

ratio() {
    awk "BEGIN { printf \"%.2f\", $1 / $2 }"
}

# A fresh program folder holding the sample references.
fresh_home() {
    rm -rf "$1"
    mkdir -p "$1"
    cp "$root"/examples/*.xlsx "$1"/
}

for lines in 100000 1000000; do
    input=$work/egisso_$lines.csv
    [ -f "$input" ] || "$python" "$root/bench/gen_egisso.py" "$lines" "$input"
    home=$work/peer_home_$lines
    peer_package=$work/peer_package_$lines.csv
    echo "$lines lines ($(stat -c %s "$input") bytes):"

    # iconv and the import take turns five times and their medians are compared: a single run
    # on a shared machine swings by a fifth.
    : > "$work/iconv_walls.txt"
    : > "$work/import_walls.txt"
    for round in 1 2 3 4 5; do
        timed iconv -f cp1251 -t utf-8 "$input" > /dev/null
        echo "$wall" >> "$work/iconv_walls.txt"
        fresh_home "$home"
        timed "$cli" --home "$home" import-egisso "$input" > "$work/peer_import_$lines.log"
        echo "$wall" >> "$work/import_walls.txt"
    done
    iconv_wall=$(median "$work/iconv_walls.txt")
    import_wall=$(median "$work/import_walls.txt")
    printf '  %-28s %7s s median of 5 (%s)\n' "iconv cp1251 -> utf-8" "$iconv_wall" \
        "$(tr '\n' ' ' < "$work/iconv_walls.txt")"
    printf '  %-28s %7s s median of 5 (%s)\n' "tarvolin-cli import-egisso" "$import_wall" \
        "$(tr '\n' ' ' < "$work/import_walls.txt")"

    fresh_home "$home"
    timed "$cli" --home "$home" convert "$input" --supplier 2900101 > "$work/peer_convert_$lines.log"
    report "tarvolin-cli convert"
    program_wall=$wall
    program_peak=$peak
    package=$(sed -n 's/^Файл выгрузки: //p' "$work/peer_convert_$lines.log")

    timed "$python" "$root/bench/peer_pandas.py" "$input" "$home" "$peer_package" > "$work/peer_pandas_$lines.log"
    report "pandas peer"

    echo "  program/peer: time $(ratio "$program_wall" "$wall"), memory $(ratio "$program_peak" "$peak");" \
        "import/iconv: time $(ratio "$import_wall" "$iconv_wall")"
    echo "  program: $(sed -n 's/^В таблице \([0-9]*\) записей$/\1/p' "$work/peer_convert_$lines.log" | tail -1)" \
        "records, package $(stat -c %s "$package") bytes; peer: $(cat "$work/peer_pandas_$lines.log")"
    "$python" "$root/bench/compare_packages.py" "$package" "$peer_package" > "$work/peer_compare_$lines.log" || true
    echo "  $(tail -1 "$work/peer_compare_$lines.log") (details in $work/peer_compare_$lines.log)"
done
