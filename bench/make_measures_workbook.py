#!/usr/bin/python3
"""Writes a measures reference workbook of many rows for the reference benchmark:
    /usr/bin/python3 bench/make_measures_workbook.py OUTPUT.xlsx [ROWS=20000]
Every row has all 16 columns filled with texts of realistic length; row 1 is the header.
"""

import sys
import uuid

from openpyxl import Workbook


def measure_row(i):
    key = uuid.UUID(int=0x1A7E2C100B1D4C559A372F0E6C3D0000 + i)
    return [
        f"Мера социальной поддержки № {i + 1}",
        str(key),
        f"Ежемесячная денежная выплата отдельным категориям граждан № {i + 1}",
        f"{i % 1000:04d}",
        f"{i % 1000:04d}.{i:06d}",
        "Решение о назначении",
        "Назначение",
        "Закон Архангельской области от 01.01.2000 № 1-1-ОЗ, ст. 5",
        "Денежная",
        "Ежемесячно",
        "Бюджет субъекта Российской Федерации",
        "Месяц",
        str(uuid.UUID(int=0x6F1D3C2A4B5E4A7D8C9F0A1B2C3D0000 + i)),
        str(uuid.UUID(int=0x7A2E4D3B5C6F4B8E9D0A1B2C3D4E0000 + i)),
        "Граждане, имеющие право на меру социальной поддержки",
        f"КАТ-{i % 100:02d}",
    ]


def main():
    output = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    workbook = Workbook(write_only=True)
    sheet = workbook.create_sheet("Спр_МерыЕгиссоЕЦП")
    sheet.append([f"Столбец {c + 1}" for c in range(16)])
    for i in range(rows):
        sheet.append(measure_row(i))
    workbook.save(output)


if __name__ == "__main__":
    main()
