#!/usr/bin/python3
"""Compares two package files line by line, leaving out the values that are random.

    /usr/bin/python3 bench/compare_packages.py OURS.csv THEIRS.csv

The package identifier (field 2), the record identifiers (field 3) and the decision numbers
(field 13) are drawn anew on every run, so they are blanked on both sides; every other field,
the decision date-time of field 15 included, follows from the input and the day. The lines are
compared as written (quotes and all), so a field quoted on one side only counts as a
difference. Prints the line counts of each kind for both files and the lines that differ; the
exit status is 0 when the packages agree. Both files are read as a stream, a line at a time.
"""

import csv
import re
import sys
from collections import Counter
from itertools import zip_longest

SHOWN_DIFFERENCES = 5
UUID = r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"
FIELD = r'(?:[^,"]*|"(?:[^"]|"")*")'
# Measure identifiers further on are UUIDs too, so each pattern holds to its field: field 2 of
# the package line, field 3 of a decision line (fields 1 and 2 are empty there), field 13 of a
# decision line.
PACKAGE_ID = re.compile(rf"\A({FIELD},){UUID},")
RECORD_ID = re.compile(rf"\A,,{UUID},")
DECISION_NUMBER = re.compile(rf"\A((?:{FIELD},){{12}})PHC\d{{3}}-\d{{13}},")


def package_lines(path):
    """The lines of a package with the random values blanked; the header keeps its byte-order
    mark, so that a missing one shows as a difference."""
    with open(path, encoding="utf-8", newline="") as package:
        for number, line in enumerate(package):
            if number == 1:
                line = PACKAGE_ID.sub(r"\1,", line, count=1)
            elif number > 1 and line.startswith(",,"):
                line = RECORD_ID.sub(",,,", line, count=1)
                line = DECISION_NUMBER.sub(r"\1,", line, count=1)
            yield line


def fields_of(line):
    return next(csv.reader([line]), [])


def kind(number, line):
    """What a line of a package is: the header and the package line open it; a decision line has
    "true" in field 52, a payment line its sum and period in fields 29 to 32, a related-person
    line its SNILS in field 37."""
    if number < 2:
        return "header" if number == 0 else "package"
    if not line.endswith("\r\n"):
        return "without CR LF"
    fields = fields_of(line)
    if len(fields) != 107:
        return "not 107 fields"
    if fields[51] == "true":
        return "decision"
    if any(fields[28:32]):
        return "payment"
    if fields[36]:
        return "related person"
    return "empty"


def describe(number, ours, theirs):
    if ours is None or theirs is None:
        return f"line {number} is in one file only"
    a, b = fields_of(ours), fields_of(theirs)
    if len(a) != len(b):
        return f"line {number} has {len(a)} fields against {len(b)}"
    fields = [i + 1 for i in range(len(a)) if a[i] != b[i]]
    if fields:
        shown = "; ".join(f"{field}: {a[field - 1]!r} vs {b[field - 1]!r}" for field in fields[:4])
        return f"line {number} differs in fields {fields}: {shown}"
    at = max(next(i for i, (x, y) in enumerate(zip_longest(ours, theirs)) if x != y) - 20, 0)
    return f"line {number} differs in quoting or line end: {ours[at:at + 40]!r} vs {theirs[at:at + 40]!r}"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    kinds = (Counter(), Counter())
    differing = 0
    pairs = zip_longest(package_lines(sys.argv[1]), package_lines(sys.argv[2]))
    for number, (ours, theirs) in enumerate(pairs):
        for counter, line in zip(kinds, (ours, theirs)):
            if line is not None:
                counter[kind(number, line)] += 1
        if ours != theirs:
            differing += 1
            if differing <= SHOWN_DIFFERENCES:
                print(describe(number + 1, ours, theirs))
    for name, counter in zip(sys.argv[1:], kinds):
        print(f"{name}: {sum(counter.values())} lines,", ", ".join(f"{k} {v}" for k, v in counter.items()))
    print(f"lines differing with fields 2, 3 and 13 blanked: {differing}")
    sys.exit(0 if differing == 0 else 1)


if __name__ == "__main__":
    main()
