#!/bin/sh
# The peak memory of tarvolin-cli importing records that all have problems, alone and followed by
# the check, and the time the check adds. Every record has about fifteen problems (see
# gen_bad_records.py), so the check's report is some hundred times the size of the input.
#
#     bench/check_memory.sh CLI [RECORDS...]      (default 200000 1000000)
#
# CLI is a built tarvolin-cli (a release build). The files and the program folder lie in a
# temporary folder removed at the end.
set -eu
cli="$1"
shift
[ $# -gt 0 ] || set -- 200000 1000000
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/../examples/Спр_ОрганизацииЕгиссоЕЦП.xlsx" "$here/../examples/Спр_МерыЕгиссоЕЦП.xlsx" "$work/"
for records in "$@"; do
  input="$work/bad_$records.csv"
  python3 "$here/gen_bad_records.py" "$records" "$input"
  for steps in "import-egisso $input" "import-egisso $input check"; do
    # shellcheck disable=SC2086 # the steps are words
    /usr/bin/time -f "%M %e" -o "$work/time" "$cli" --home "$work" $steps >/dev/null || true
    # time says first when the program exited with an error status (a check that found some).
    read -r peak seconds <<EOF_TIME
$(tail -n 1 "$work/time")
EOF_TIME
    echo "$records records, ${steps%% *}${steps##*csv}: peak $((peak / 1024)) MB, $seconds s wall"
    rm -rf "$work/Выгрузки данных"
  done
  rm -f "$input"
done
