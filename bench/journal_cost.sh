#!/bin/sh
# What the export journal adds to `tarvolin-cli convert` of a 1M-line file: this build (A) and
# a build without the journal (B) convert in turn into fresh program folders, ROUNDS times.
#   bench/journal_cost.sh B_BUILD_DIR [ROUNDS] [A_BUILD_DIR] [WORK_DIR]
# Each run starts from a settled disk: B leaves its 850 MB package for the system to write out
# after it ends, and the run after it would otherwise pay for that. The sync and the pause are
# outside the timing. Prints each pair, the medians and the median of the pairs' differences.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
baseline=$1/src/cli/tarvolin-cli
rounds=${2:-7}
measured=${3:-$root/build/release}/src/cli/tarvolin-cli
work=${4:-/tmp/tarvolin-bench}
input=$work/egisso_1000000.csv
mkdir -p "$work"
[ -f "$input" ] || /usr/bin/python3 "$root/bench/gen_egisso.py" 1000000 "$input"

run() { # run NAME CLI: one convert, its wall and processor seconds and peak
    home=$work/journal_cost_$1
    rm -rf "$home"
    mkdir -p "$home"
    cp "$root"/examples/*.xlsx "$home"/
    sync
    sleep 2
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" \
        "$2" --home "$home" convert "$input" --supplier 2900101 > "$home.log"
    read -r wall user sys peak < "$work/time.txt"
    echo "$1 $wall $user $sys $peak"
}

for round in $(seq "$rounds"); do
    run A "$measured"
    run B "$baseline"
done | awk '
    function median(values, count,    i, j, swap) {
        for (i = 2; i <= count; ++i)
            for (j = i; j > 1 && values[j - 1] > values[j]; --j) {
                swap = values[j]; values[j] = values[j - 1]; values[j - 1] = swap
            }
        return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
    }
    {
        print $1 ": " $2 " s wall, " $3 + $4 " s processor, peak " int($5 / 1024) " MB"
        if ($1 == "A") { a[++n] = $2; last = $2 } else { b[n] = $2; d[n] = last - $2 }
    }
    END {
        printf "median wall A %.2f s, B %.2f s; median of A - B by pair %.2f s\n",
            median(a, n), median(b, n), median(d, n)
    }'
