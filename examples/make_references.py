#!/usr/bin/python3
"""Writes the two sample reference workbooks beside this script:
Спр_ОрганизацииЕгиссоЕЦП.xlsx (organisations, columns A..H) and
Спр_МерыЕгиссоЕЦП.xlsx (measures, columns A..P).

The organisation codes and measure identifiers are the ones the sample ЕГИССО file uses.
ИНН and ОГРН are written as numbers, as an operator who typed them into a spreadsheet would
leave them; the other codes are text cells. Their control digits are right, so that the record
check of the sample raises no warning about them.

Run with Debian's python3 and its openpyxl: /usr/bin/python3 examples/make_references.py
"""

from pathlib import Path

from openpyxl import Workbook

HERE = Path(__file__).resolve().parent

ORGANISATION_HEADER = [
    "Краткое наименование организации",
    "Код ОНМСЗ в ЕГИССО",
    "Код РУВ в ЕЦП",
    "ИНН",
    "КПП",
    "ОГРН",
    "ОКТМО",
    "Код региона",
]

ORGANISATIONS = [
    ["ГБУ АО «Архангельский КЦСО»", "4523", "2900101", 2901012340, "290101001", 1022900000001, "11701000", "29"],
    ["ГБУ АО «Северодвинский КЦСО»", "4524", "2900102", 2902023458, "290201001", 1022900512348, "11730000", "29"],
    ["ГБУ АО «Котласский КЦСО»", "4530", "2900108", 2904034568, "290401001", 1022901023452, "11710000", "29"],
]

MEASURE_HEADER = [
    "Краткое название меры",
    "Идентификатор ЛМСЗ в ЕГИССО",
    "Краткое название меры в ЕЦП",
    "Код МСЗ",
    "Код ЛМСЗ",
    "Тип документа",
    "Тип действия",
    "Основание решения",
    "Форма предоставления",
    "Периодичность предоставления",
    "Источник финансирования",
    "Единица измерения периодов назначения",
    "ИД меры",
    "ЛМСЗ",
    "Категория получателя локальная",
    "Код локальной категории",
]

MEASURES = [
    [
        "ЕДВ ветеранам труда",
        "1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01",
        "Ежемесячная денежная выплата ветеранам труда",
        "0102",
        "0102.000001",
        "Решение о назначении",
        "Назначение",
        "Закон Архангельской области от 01.01.2000 № 1-1-ОЗ, ст. 5",
        "Денежная",
        "Ежемесячно",
        "Бюджет субъекта Российской Федерации",
        "Месяц",
        "6f1d3c2a-4b5e-4a7d-8c9f-0a1b2c3d4e01",
        "7a2e4d3b-5c6f-4b8e-9d0a-1b2c3d4e5f01",
        "Ветераны труда",
        "ВТ-01",
    ],
    [
        "Компенсация ЖКУ",
        "5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02",
        "Ежемесячная денежная компенсация расходов на оплату жилого помещения и коммунальных услуг",
        "0415",
        "0415.000002",
        "Решение о назначении",
        "Назначение",
        "Закон Архангельской области от 10.11.2004 № 262-33-ОЗ",
        "Денежная",
        "Ежемесячно",
        "Бюджет субъекта Российской Федерации",
        "Месяц",
        "6f1d3c2a-4b5e-4a7d-8c9f-0a1b2c3d4e02",
        "7a2e4d3b-5c6f-4b8e-9d0a-1b2c3d4e5f02",
        "Граждане, имеющие право на компенсацию расходов на оплату ЖКУ",
        "ЖКУ-02",
    ],
    [
        "Пособие на ребёнка",
        "9c3e1a55-2d6b-47f1-b0c8-3e5a7d9f1b03",
        "Ежемесячное пособие на ребёнка",
        "0230",
        "0230.000003",
        "Решение о назначении",
        "Назначение",
        "Закон Архангельской области от 05.12.2016 № 496-30-ОЗ",
        "Денежная",
        "Ежемесячно",
        "Бюджет субъекта Российской Федерации",
        "Месяц",
        "6f1d3c2a-4b5e-4a7d-8c9f-0a1b2c3d4e03",
        "7a2e4d3b-5c6f-4b8e-9d0a-1b2c3d4e5f03",
        "Семьи с детьми",
        "ДЕТ-03",
    ],
    [
        "Социальный проезд",
        "d4f6b2a7-8e3c-4a19-9f52-7b1c0e6a2d04",
        "Единовременная компенсация стоимости проезда",
        "0561",
        "0561.000004",
        "Решение о назначении",
        "Назначение",
        "Постановление Правительства Архангельской области от 15.03.2011 № 70-пп",
        "Денежная",
        "Единовременно",
        "Бюджет субъекта Российской Федерации",
        "День",
        "6f1d3c2a-4b5e-4a7d-8c9f-0a1b2c3d4e04",
        "7a2e4d3b-5c6f-4b8e-9d0a-1b2c3d4e5f04",
        "Пенсионеры",
        "ПЕН-04",
    ],
]


def write_workbook(file_name, sheet_name, header, rows):
    workbook = Workbook()
    sheet = workbook.active
    sheet.title = sheet_name
    sheet.append(header)
    for row in rows:
        sheet.append(row)
    for column in sheet.columns:
        width = max(len(str(cell.value)) for cell in column)
        sheet.column_dimensions[column[0].column_letter].width = min(width + 2, 60)
    workbook.save(HERE / file_name)


if __name__ == "__main__":
    write_workbook("Спр_ОрганизацииЕгиссоЕЦП.xlsx", "Спр_ОрганизацииЕгиссоЕЦП", ORGANISATION_HEADER, ORGANISATIONS)
    write_workbook("Спр_МерыЕгиссоЕЦП.xlsx", "Спр_МерыЕгиссоЕЦП", MEASURE_HEADER, MEASURES)
