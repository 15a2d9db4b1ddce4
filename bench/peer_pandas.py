#!/usr/bin/python3
"""The package job done the ordinary way with pandas, to measure tarvolin-cli convert against.

    /usr/bin/python3 bench/peer_pandas.py INPUT.csv HOME OUT.csv [--supplier CODE]

Reads a Windows-1251 CSV file prepared for ЕГИССО (only the lines of record type "Fact"),
completes every record from the two reference workbooks in HOME (organisation by its ЕГИССО
code, measure by its ЕГИССО LMSZ identifier) and writes the package to OUT.csv as
tarvolin-cli does: UTF-8 with byte-order mark, CR LF, 107 comma-separated fields a line; a
header line, the package line, per group of organisation, measure and recipient a decision
line and the payment lines (each followed by its related-person line when the record names
one), then two empty lines. Identifiers and decision numbers are random, as in the program.

Needs Debian's python3-pandas and python3-openpyxl.
"""

import argparse
import csv
import datetime
import random
import uuid
from pathlib import Path

import pandas as pd

FIELD_NAMES = [
    "ПоставщикИнформации",
    "ИДПакета",
    "Решение_ИДЗаписи",
    "Решение_ТипДокумента",
    "Решение_Получатель_СНИЛС",
    "Решение_Получатель_ФИО_Фамилия",
    "Решение_Получатель_ФИО_Имя",
    "Решение_Получатель_ФИО_Отчество",
    "Решение_Получатель_ДатаРождения",
    "Решение_Получатель_ДатаРожденияОсобая_День",
    "Решение_Получатель_ДатаРожденияОсобая_Месяц",
    "Решение_Получатель_ДатаРожденияОсобая_Год",
    "Решение_РеквизитыРешения_НомерРешения",
    "Решение_РеквизитыРешения_ДатаРешения",
    "Решение_РеквизитыРешения_ТехническиеДатаВремя",
    "Решение_ОНМСЗ_ИдентификаторОНМСЗ",
    "Решение_ОНМСЗ_РеквизитыОНМСЗ_ИНН",
    "Решение_ОНМСЗ_РеквизитыОНМСЗ_КПП",
    "Решение_ОНМСЗ_РеквизитыОНМСЗ_ОГРН",
    "Решение_КодМСЗ",
    "Решение_КодЛМСЗ",
    "Решение_ТипДействия",
    "Решение_ИДМерыЕЦП",
    "Решение_СведенияОНазначении_ОснованиеРешения",
    "Решение_СведенияОНазначении_ИДЗаявления",
    "Решение_СведенияОНазначении_ФормаПредоставления",
    "Решение_СведенияОНазначении_ПериодичностьПредоставления",
    "Решение_СведенияОНазначении_ИсточникФинансирования",
    "Решение_СведенияОНазначении_ПериодыНазначения_СуммаКоличество",
    "Решение_СведенияОНазначении_ПериодыНазначения_ЕдИзмерения",
    "Решение_СведенияОНазначении_ПериодыНазначения_ДатаС",
    "Решение_СведенияОНазначении_ПериодыНазначения_ДатаПо",
    "Решение_СведенияОНазначении_ПериодыНазначения_ДенежныйЭквивалент",
    "Решение_СведенияОНазначении_ПериодыНазначения_ПризнакМонетизации",
    "Решение_СведенияОНазначении_ПериодыНазначения_Комментарий",
    "Решение_СведенияОНазначении_ПериодыНазначения_Содержание",
    "Решение_СведенияОНазначении_СвязанноеЛицо_СНИЛС",
    "Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Фамилия",
    "Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Имя",
    "Решение_СведенияОНазначении_СвязанноеЛицо_ФИО_Отчество",
    "Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРождения",
    "Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРожденияОсобая_День",
    "Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРожденияОсобая_Месяц",
    "Решение_СведенияОНазначении_СвязанноеЛицо_ДатаРожденияОсобая_Год",
    "Решение_СведенияОНазначении_НомерСертификата",
    "Решение_СведенияОНазначении_ИДМеры",
    "Решение_СведенияОНазначении_КодРегиона",
    "Решение_СведенияОНазначении_ОКТМО",
    "Решение_СведенияОНазначении_ЛМСЗ",
    "Решение_СведенияОНазначении_КатегорияПолучателяЛокальная",
    "Решение_СведенияОНазначении_КодЛокальнойКатегории",
    "Решение_СведенияОНазначении_ПризнакИсторическихДанных",
    "Решение_СведенияОбОтказе_ПричинаОтказа",
    "Решение_СведенияОбОтказе_ИДЗаявления",
    "Решение_СведенияОПриостПрекращ_ИДМеры",
    "Решение_СведенияОПриостПрекращ_ДатаПриостПрекращ",
    "Решение_СведенияОПриостПрекращ_ПричинаПрекращПриост",
    "Решение_СведенияОбАннулировании_ИДМеры",
    "Решение_СведенияОбАннулировании_ПричинаОтмены",
    "Решение_СведенияОВозобновлении_ИДМеры",
    "Решение_СведенияОВозобновлении_ДатаПриостПрекращ",
    "Решение_СведенияОВозобновлении_ДатаВозобновления",
    "Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_СуммаКоличество",
    "Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ЕдИзмерения",
    "Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ДатаС",
    "Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ДатаПо",
    "Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ДенежныйЭквивалент",
    "Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_ПризнакМонетизации",
    "Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_Комментарий",
    "Решение_СведенияОВозобновлении_ПериодыРазмерНазначения_Содержание",
    "Решение_СведенияОбИндексации_ИДМеры",
    "Решение_СведенияОбИндексации_ПериодыИРазмер_СуммаКоличество",
    "Решение_СведенияОбИндексации_ПериодыИРазмер_ЕдИзмерения",
    "Решение_СведенияОбИндексации_ПериодыИРазмер_ДатаС",
    "Решение_СведенияОбИндексации_ПериодыИРазмер_ДатаПо",
    "Решение_СведенияОбИзменении_ИДМеры",
    "Решение_СведенияОбИзменении_ПериодыРазмерНазначения_СуммаКоличество",
    "Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ЕдИзмерения",
    "Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ДатаС",
    "Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ДатаПо",
    "Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ДенежныйЭквивалент",
    "Решение_СведенияОбИзменении_ПериодыРазмерНазначения_ПризнакМонетизации",
    "Решение_СведенияОбИзменении_ПериодыРазмерНазначения_Комментарий",
    "Решение_СведенияОбИзменении_ПериодыРазмерНазначения_Содержание",
    "Решение_СведенияОбИзменении_ОшибочныеПериодыИРазмеры_ДатаС",
    "Решение_СведенияОбИзменении_ОшибочныеПериодыИРазмеры_ДатаПо",
    "Решение_СведенияОПродлении_ИДМеры",
    "Решение_СведенияОПродлении_ДатаПо",
    "Решение_СведенияОПродлении_ПризнакБессрочногоПериода",
    "Решение_СведенияОбОтсутствииРешения_БезРешения",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ДатаНачалаДействияЭС",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ДатаОкончанияДействияЭС",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_НомерКартыМИР",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ТипCертификата",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_КодПрограммыЭС",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_КодБюджетнойКлассификации",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_НомерЛицевогоСчетаОНМСЗ",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПредельныйРазмерОплатыЭС",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПредельноеКоличествоТРУ",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПереченьТРУ_КодТРУ",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПереченьТРУ_ПредельнаяСтоимостьЕдТРУ",
    "Решение_СведенияОбЭлектронныхСертификатах_ВыпускСертификата_ПереченьТРУ_КоличествоЕдТРУ",
    "Решение_СведенияОбЭлектронныхСертификатах_БлокировкаСертификата_РегНомерЭС",
    "Решение_СведенияОбЭлектронныхСертификатах_БлокировкаСертификата_ПричинаБлокировкиЭС",
    "Решение_СведенияОбЭлектронныхСертификатах_ИзменениеСертификата_РегНомерЭС",
    "Решение_СведенияОбЭлектронныхСертификатах_ИзменениеСертификата_НомерКартыМИР",
    "КоличествоЗаписей",
]
FIELD_COUNT = len(FIELD_NAMES)
assert FIELD_COUNT == 107

# The record columns read from the ЕГИССО file, under the names used below.
CSV_COLUMNS = {
    "RecType": "rec_type",
    "ONMSZCode": "org_key",
    "LMSZID": "measure_key",
    "SNILS_recip": "snils",
    "FamilyName_recip": "family",
    "Name_recip": "name",
    "Patronymic_recip": "patronymic",
    "BirthDate_recip": "birth_date",
    "SNILS_reason": "reason_snils",
    "FamilyName_reason": "reason_family",
    "Name_reason": "reason_name",
    "Patronymic_reason": "reason_patronymic",
    "BirthDate_reason": "reason_birth_date",
    "decision_date": "decision_date",
    "dateStart": "date_start",
    "dateFinish": "date_finish",
    "amount": "amount",
}

# The reference workbooks: sheet name, the names given to their columns (by position), and how
# many leading cells a row needs to count at all.
ORGANISATIONS = ("Спр_ОрганизацииЕгиссоЕЦП",
                 ["org_name", "org_key", "ruv", "inn", "kpp", "ogrn", "oktmo", "region"], 3)
MEASURES = ("Спр_МерыЕгиссоЕЦП",
            ["measure_name", "measure_key", "ecp_name", "kod_msz", "kod_lmsz", "doc_type", "action_type",
             "basis", "form", "periodicity", "funding", "unit", "measure_id", "lmsz", "category",
             "category_code"], 2)

# Fields of a decision line (1-based) and the merged columns they come from.
DECISION_FIELDS = {
    4: "doc_type", 5: "snils_digits", 6: "family", 7: "name", 8: "patronymic", 9: "birth_iso",
    14: "decision_iso", 15: "decision_time", 16: "ruv", 20: "kod_msz", 21: "kod_lmsz", 22: "action_type",
    24: "basis", 26: "form", 27: "periodicity", 28: "funding", 46: "measure_id", 47: "region", 49: "lmsz",
    50: "category", 51: "category_code",
}
PAYMENT_FIELDS = {29: "sum", 30: "unit", 31: "start_iso", 32: "finish_iso"}
RELATED_FIELDS = {37: "reason_snils_digits", 38: "reason_family", 39: "reason_name",
                  40: "reason_patronymic", 41: "reason_birth_iso"}


def read_records(path):
    """The "Fact" lines of the file, in file order, every value as text."""
    records = pd.read_csv(path, sep=";", encoding="cp1251", dtype=str, keep_default_na=False,
                          usecols=list(CSV_COLUMNS))
    records = records.rename(columns=CSV_COLUMNS)
    return records[records["rec_type"] == "Fact"].reset_index(drop=True)


def read_reference(home, workbook):
    """A reference sheet as text; the first row with a key is the one records match."""
    sheet, columns, required = workbook
    table = pd.read_excel(Path(home) / f"{sheet}.xlsx", sheet_name=sheet, dtype=str).fillna("")
    table = table.iloc[:, :len(columns)]
    table.columns = columns[:table.shape[1]]
    table = table.reindex(columns=columns, fill_value="")
    table = table[(table[columns[:required]] != "").all(axis=1)].reset_index(drop=True)
    # Groups follow the reference order of the name: a name written twice counts where it first stands.
    name = columns[0]
    table[name + "_order"] = table.groupby(name, sort=False).ngroup()
    return table.drop_duplicates(columns[1])


def iso_dates(texts):
    """Dates written dd.mm.yyyy; anything that is no date becomes NaT."""
    return pd.to_datetime(texts, format="%d.%m.%Y", errors="coerce")


def iso_text(dates):
    """yyyy-mm-dd, or empty for NaT."""
    return dates.dt.strftime("%Y-%m-%d").fillna("")


def digits(texts):
    return texts.str.replace(r"[^0-9]", "", regex=True)


def sums(texts):
    """Sums written with a comma or a point, as two decimals with a point; empty when no number."""
    numbers = pd.to_numeric(texts.str.replace(",", ".", regex=False), errors="coerce")
    # A sum that rounds to nothing is written without a sign.
    return numbers.map("{:.2f}".format).where(numbers.notna(), "").replace("-0.00", "0.00")


def package_records(records, organisations, measures):
    """The records that go into the package, in package order, with their fields formatted."""
    # The recipient's place is the first record with the same SNILS text among all records.
    records["recipient"] = records.groupby("snils", sort=False).ngroup()
    records["position"] = records.index
    merged = (records.merge(organisations, on="org_key", how="inner")
                     .merge(measures, on="measure_key", how="inner"))
    merged = merged[merged["snils"] != ""]
    merged = merged.sort_values(["org_name_order", "measure_name_order", "recipient", "position"],
                                kind="stable").reset_index(drop=True)
    merged["group"] = merged.groupby(["org_name_order", "measure_name_order", "recipient"],
                                     sort=False).ngroup()
    merged["first_of_group"] = ~merged["group"].duplicated()

    merged["snils_digits"] = digits(merged["snils"])
    merged["reason_snils_digits"] = digits(merged["reason_snils"])
    merged["birth_iso"] = iso_text(iso_dates(merged["birth_date"]))
    merged["reason_birth_iso"] = iso_text(iso_dates(merged["reason_birth_date"]))
    merged["start_iso"] = iso_text(iso_dates(merged["date_start"]))
    merged["finish_iso"] = iso_text(iso_dates(merged["date_finish"]))
    merged["sum"] = sums(merged["amount"])
    return merged


def decisions(merged, today):
    """One row per group: the group's last record, dated with the earliest decision date of the
    group, or today when none lies before today."""
    earliest = iso_dates(merged["decision_date"]).groupby(merged["group"]).min()
    earliest = earliest.where(earliest < today, today)
    groups = merged.drop_duplicates("group", keep="last").set_index("group")
    groups["decision_iso"] = earliest.dt.strftime("%Y-%m-%d")
    groups["decision_time"] = groups["decision_iso"] + "T10:00:00"
    return groups


def decision_number():
    return f"PHC{random.randrange(1000):03d}-{random.randrange(10**9):09d}{random.randrange(10**4):04d}"


def line(values):
    """A line of 107 fields from {field number: value}."""
    fields = [""] * FIELD_COUNT
    for number, value in values.items():
        fields[number - 1] = value
    return fields


def fields_of(row, mapping):
    return {number: getattr(row, column) for number, column in mapping.items()}


def write_package(path, supplier, merged, groups):
    with open(path, "w", encoding="utf-8-sig", newline="") as out:
        writer = csv.writer(out, lineterminator="\r\n")
        writer.writerow(FIELD_NAMES)
        writer.writerow(line({1: supplier, 2: str(uuid.uuid4()), 107: str(len(groups))}))
        group_rows = groups.itertuples()
        for record in merged.itertuples():
            if record.first_of_group:
                decision = next(group_rows)
                writer.writerow(line({3: str(uuid.uuid4()), 13: decision_number(), 52: "true",
                                      **fields_of(decision, DECISION_FIELDS)}))
            if record.amount == "":
                continue
            writer.writerow(line(fields_of(record, PAYMENT_FIELDS)))
            if record.reason_snils != "":
                writer.writerow(line(fields_of(record, RELATED_FIELDS)))
        for _ in range(2):
            writer.writerow(line({}))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input", help="CSV file prepared for ЕГИССО (Windows-1251)")
    parser.add_argument("home", help="folder holding the two reference workbooks")
    parser.add_argument("out", help="package file to write")
    parser.add_argument("--supplier", default="2900101", help="supplier code of the package line")
    args = parser.parse_args()

    today = pd.Timestamp(datetime.date.today())
    records = read_records(args.input)
    merged = package_records(records, read_reference(args.home, ORGANISATIONS),
                             read_reference(args.home, MEASURES))
    groups = decisions(merged, today)
    write_package(args.out, args.supplier, merged, groups)
    payments = int((merged["amount"] != "").sum())
    print(f"{len(records)} records, {len(merged)} in the package: {len(groups)} decisions, {payments} payments")


if __name__ == "__main__":
    main()
