#!/usr/bin/env python3
"""Writes a realistic CSV file prepared for ЕГИССО, for the benchmarks.

    python3 bench/gen_egisso.py N OUT.csv [--seed S] [--encoding cp1251|utf-8]

N data lines after the header, Windows-1251 and CR LF unless told otherwise; a million
lines come to about 320 MB. About 97 % of the lines are of record type "Fact"; about 40 %
name a related person; about 1 % carry a quoted comment holding ";". The organisation codes
and measure identifiers are those of the sample references in examples/, so the same file
runs through the enrichment and the export; a few lines use organisation 9999, which no
reference knows, and about one SNILS in a thousand has a wrong control number. The same N and
seed always give the same file.
"""

import argparse
import random

HEADER = [
    "RecType", "ID", "OSZCode", "LMSZID", "categoryID", "providerID", "docNumber", "ONMSZCode", "comment", "SNILS_recip",
    "FamilyName_recip", "Name_recip", "Patronymic_recip", "Gender_recip", "BirthDate_recip", "SNILS_reason",
    "FamilyName_reason", "Name_reason", "Patronymic_reason", "Gender_reason", "BirthDate_reason", "decision_date",
    "dateStart", "dateFinish", "usingSign", "criteria", "FormCode", "amount", "OKEI", "measuryCode",
    "equivalentAmount",
]

ORGANISATIONS = ["4523"] * 40 + ["4524"] * 35 + ["4530"] * 24 + ["9999"]
MEASURES = [
    ("1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01", "01", ["1234,50", "1234.50", "1100,00"]),
    ("5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02", "02", ["980.00", "980,00", "1045.30"]),
    ("9c3e1a55-2d6b-47f1-b0c8-3e5a7d9f1b03", "03", ["5600,00", "5600", "6120,45"]),
    ("d4f6b2a7-8e3c-4a19-9f52-7b1c0e6a2d04", "04", ["2150.75", "2150,75", "1999.99"]),
]
CRITERIA = ["Ветераны труда", "Многодетные семьи", "Граждане пожилого возраста", "Инвалиды II группы",
            "Малоимущие семьи с детьми", "Пенсионеры"]

MALE_FAMILY = ["Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров", "Соколов", "Михайлов", "Новиков",
               "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров", "Павлов", "Козлов",
               "Степанов", "Николаев", "Орлов", "Андреев", "Макаров", "Никитин", "Захаров"]
MALE_NAMES = ["Александр", "Сергей", "Дмитрий", "Андрей", "Алексей", "Максим", "Евгений", "Иван", "Михаил",
              "Артём", "Николай", "Владимир", "Павел", "Роман", "Олег", "Юрий", "Пётр", "Лев", "Фёдор"]
FEMALE_NAMES = ["Елена", "Ольга", "Наталья", "Татьяна", "Ирина", "Светлана", "Анна", "Мария", "Екатерина",
                "Юлия", "Людмила", "Галина", "Дарья", "Алёна", "Софья", "Вера", "Надежда", "Ксения"]
PATRONYMIC_ROOTS = ["Александров", "Сергеев", "Дмитриев", "Андреев", "Алексеев", "Иванов", "Михайлов",
                    "Николаев", "Владимиров", "Павлов", "Петров", "Юрьев", "Фёдоров", "Олегов"]
COMMENTS = ['"перерасчёт; доплата за прошлый период"', '"выплата; повторное обращение"',
            '"решение ""о назначении""; продление"']


def snils_control(nine):
    """The control number of a SNILS from its first nine digits."""
    total = sum(int(digit) * (9 - i) for i, digit in enumerate(nine))
    if total > 101:
        total %= 101
    return 0 if total >= 100 else total


def snils(rng):
    """A SNILS with its right control number; about one in a thousand is wrong on purpose."""
    d = f"{rng.randrange(10**9):09d}"
    control = snils_control(d)
    if rng.random() < 0.001:
        control = (control + 1) % 100
    return f"{d[0:3]}-{d[3:6]}-{d[6:9]} {control:02d}"


def date(rng, first_year, last_year):
    return f"{rng.randint(1, 28):02d}.{rng.randint(1, 12):02d}.{rng.randint(first_year, last_year)}"


def uuid(rng):
    h = f"{rng.getrandbits(128):032x}"
    return f"{h[0:8]}-{h[8:12]}-4{h[13:16]}-a{h[17:20]}-{h[20:32]}"


def person(rng, first_year, last_year):
    """SNILS, family name, name, patronymic, gender and birth date of one person."""
    male = rng.random() < 0.5
    family = rng.choice(MALE_FAMILY) + ("" if male else "а")
    name = rng.choice(MALE_NAMES if male else FEMALE_NAMES)
    patronymic = rng.choice(PATRONYMIC_ROOTS) + ("ич" if male else "на")
    return [snils(rng), family, name, patronymic, "Male" if male else "Female", date(rng, first_year, last_year)]


def line(rng, number):
    roll = rng.random()
    rec_type = "Fact" if roll < 0.97 else ("Plan" if roll < 0.985 else "Refuse")
    measure, code, amounts = rng.choice(MEASURES)
    amount = rng.choice(amounts)
    year = rng.choice(["2023", "2024", "2025"])
    comment = rng.choice(COMMENTS) if rng.random() < 0.01 else ""
    head = [rec_type, f"{number:010d}", f"29{rng.randrange(10**6):06d}", measure, uuid(rng), uuid(rng),
            f"{rng.randrange(1, 10000)}/{year[2:]}-С", rng.choice(ORGANISATIONS), comment]
    recipient = person(rng, 1940, 2005)
    reason = person(rng, 2006, 2024) if rng.random() < 0.4 else [""] * 6
    decision = [date(rng, int(year), int(year)), f"01.{rng.randint(1, 12):02d}.{year}", f"31.12.{year}", "Нет",
                rng.choice(CRITERIA), "01", amount, "383", code, amount]
    return ";".join(head + recipient + reason + decision)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("lines", type=int, help="number of data lines")
    parser.add_argument("out", help="file to write")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--encoding", default="cp1251", choices=["cp1251", "utf-8"])
    args = parser.parse_args()

    rng = random.Random(args.seed)
    with open(args.out, "wb") as out:
        out.write((";".join(HEADER) + "\r\n").encode(args.encoding))
        batch = []
        for number in range(1, args.lines + 1):
            batch.append(line(rng, number))
            if len(batch) == 10000 or number == args.lines:
                out.write(("\r\n".join(batch) + "\r\n").encode(args.encoding))
                batch = []


if __name__ == "__main__":
    main()
