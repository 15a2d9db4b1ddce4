#!/usr/bin/python3
"""Writes the sample regional measures template Шаб_5мер.xlsx beside this script.

The first worksheet explains the form; the second is the one the program fills: the region
code goes to B1, and every recipient of an organisation and measure gets a row from row 5 on,
under the column titles of row 4.

Run with Debian's python3 and its openpyxl: /usr/bin/python3 examples/make_template.py
"""

from pathlib import Path

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

HERE = Path(__file__).resolve().parent

TITLES = ["Номер решения 1", "Номер решения 2", "СНИЛС", "Количество фактов", "Дата решения", "Сумма"]
WIDTHS = [24, 24, 16, 18, 14, 14]

NOTES = [
    "Форма выгрузки региональных мер",
    "",
    "Программа заполняет второй лист: код региона в ячейке B1,",
    "а с пятой строки по одной строке на каждого получателя меры.",
    "Сумма ставится так, как выбрано при выгрузке: сумма, сумма-эквивалент,",
    "их произведение или ничего.",
]


def main():
    book = Workbook()
    notes = book.active
    notes.title = "Пояснения"
    for text in NOTES:
        notes.append([text])
    notes["A1"].font = Font(bold=True, size=14)
    notes.column_dimensions["A"].width = 80

    form = book.create_sheet("Региональные меры")
    form["A1"] = "Код региона:"
    form["A1"].font = Font(bold=True)
    form["B1"].fill = PatternFill("solid", fgColor="FFF2CC")
    form["A2"] = "Сведения о назначенных мерах социальной поддержки"
    form["A2"].font = Font(italic=True)
    thin = Side(style="thin")
    for column, (title, width) in enumerate(zip(TITLES, WIDTHS), start=1):
        cell = form.cell(row=4, column=column, value=title)
        cell.font = Font(bold=True)
        cell.alignment = Alignment(horizontal="center", wrap_text=True)
        cell.border = Border(top=thin, bottom=thin, left=thin, right=thin)
        form.column_dimensions[cell.column_letter].width = width
    form.freeze_panes = "A5"
    book.save(HERE / "Шаб_5мер.xlsx")


if __name__ == "__main__":
    main()
