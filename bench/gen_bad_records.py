#!/usr/bin/env python3
"""Writes a CSV file prepared for ЕГИССО in which every record has about fifteen problems, for
the benchmark of the record check's memory and of its cancel.

    python3 bench/gen_bad_records.py N OUT.csv

N data lines after the header, UTF-8 and CR LF. Each record has a recipient SNILS of too few
digits, no surname and no name, an unknown gender, a birth date in the future and after the
decision, a decision in the future, a period that ends before it starts and starts before the
birth, a negative sum, an equivalent that is no number, and a related person with a short SNILS,
an unknown gender and neither surname, name nor birth date. The sums differ, so no record
repeats another. The same N always gives the same file.
"""

import argparse

from gen_egisso import HEADER


def line(number):
    head = ["Fact", f"{number:010d}", "29000001", "1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01", "", "", "", "4523", ""]
    recipient = ["12345", "", "", "Отчество", "X", "01.01.2090"]
    reason = ["1", "", "", "", "Q", ""]
    decision = ["01.01.2080", "01.06.2024", "01.01.2024", "Нет", "", "01", f"-{number},50", "383", "01", "нет"]
    return ";".join(head + recipient + reason + decision)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("lines", type=int, help="number of data lines")
    parser.add_argument("out", help="file to write")
    args = parser.parse_args()

    with open(args.out, "wb") as out:
        out.write((";".join(HEADER) + "\r\n").encode("utf-8"))
        for first in range(1, args.lines + 1, 10000):
            batch = [line(number) for number in range(first, min(first + 10000, args.lines + 1))]
            out.write(("\r\n".join(batch) + "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()
