#pragma once

// Records made in memory for the benchmarks, as an import would read them: 60 organisations and
// 200 measures of small references whose rows pass the check's rules. About one record in five
// hundred has a wrong SNILS and one in a thousand repeats the record before it, so the check and
// the exports meet a few problems as they would on real files.

#include "base/Log.h"
#include "config/ProgramConstants.h"
#include "refs/Enrichment.h"
#include "store/RecordTable.h"

#include <QByteArray>
#include <QStringList>

namespace bench {

constexpr int organisationCount = 60;
constexpr int measureCount = 200;

// Nine digits of the number and the control number that makes it a right SNILS.
inline QByteArray snilsOf(qint64 nine) {
    QByteArray digits = QByteArray::number(nine).rightJustified(9, '0');
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (digits[i] - '0') * (9 - i);
    if (sum > 101)
        sum %= 101;
    digits += QByteArray::number(sum >= 100 ? 0 : sum).rightJustified(2, '0');
    return digits.insert(3, '-').insert(7, '-').insert(11, ' ');
}

inline void fillReferences(store::References& references) {
    // Requisites that pass their rules: the check looks at them for every organisation in use.
    for (int i = 0; i < organisationCount; ++i)
        references.organisations.appendRow({QStringLiteral("Комплексный центр № %1").arg(i),
                                            QString::number(4500 + i), QStringLiteral("29001%1").arg(i),
                                            u"7707083893"_qs, u"773601001"_qs, u"1027700132195"_qs,
                                            u"45380000"_qs, u"29"_qs});
    for (int i = 0; i < measureCount; ++i) {
        QStringList measure(sprMeraColCount);
        measure[sprMera_Name] = QStringLiteral("Мера № %1").arg(i);
        measure[sprMera_Egisso_LMSZ_Id] =
            QStringLiteral("1a7e2c10-0b1d-4c55-9a37-%1").arg(i, 12, 10, QChar(u'0'));
        measure[sprMera_ECP_Name] = QStringLiteral("Мера ЕЦП № %1").arg(i);
        measure[sprMera_ECP_KodLMSZ] = QStringLiteral("0102.%1").arg(i, 6, 10, QChar(u'0'));
        measure[sprMera_ECP_Resh_SvedONaz_PriodiNaznacheniya_EdiniciIrmereniya] = u"Месяц"_qs;
        measure[sprMera_ECP_Resh_SvedONaz_IDMeri] =
            QStringLiteral("6f1d3c2a-4b5e-4a7d-8c9f-%1").arg(i, 12, 10, QChar(u'0'));
        references.measures.appendRow(measure);
    }
}

inline void fillRecords(store::RecordTable& storage, const store::References& references, int records) {
    storage.reserve(records);
    for (int i = 0; i < records; ++i) {
        const int source = i % 1000 == 999 ? i - 1 : i; // a repeat of the record before
        const QByteArray number = QByteArray::number(i + 1);
        QByteArray snils = snilsOf(100000000LL + source * 7919LL % 800000000LL);
        if (source % 500 == 7)
            snils[13] = snils[13] == '9' ? '0' : snils[13] + 1;
        const bool grounds = source % 3 == 0;
        const QByteArray groundsSnils = grounds ? snilsOf(900000000LL - source) : QByteArray();
        const QByteArray organisation = QByteArray::number(4500 + source % organisationCount);
        const QByteArray measure =
            references.measures.row(source % measureCount).utf8(sprMera_Egisso_LMSZ_Id).toByteArray();
        QByteArrayView cells[storageDataColCount] = {number,
                                                     snils,
                                                     "Константинопольская",
                                                     "Александра",
                                                     "Владимировна",
                                                     "Female",
                                                     "12.03.1987",
                                                     groundsSnils,
                                                     grounds ? "Иванов" : "",
                                                     grounds ? "Пётр" : "",
                                                     grounds ? "Сергеевич" : "",
                                                     grounds ? "Male" : "",
                                                     grounds ? "01.02.2010" : "",
                                                     "15.01.2024",
                                                     "01.02.2024",
                                                     "31.12.2024",
                                                     "12345,67",
                                                     "12345,67",
                                                     organisation};
        cells[Col_Mera_EGISSO_IdentifikatorLMSZ] = measure;
        storage.appendRow(store::RecordRow(store::TextRow::fromUtf8(cells)));
    }
}

// The references and `records` records completed from them, as after an import and the enrichment.
inline void fillEnrichedRecords(store::References& references, store::RecordTable& storage, int records) {
    fillReferences(references);
    fillRecords(storage, references, records);
    base::Log log;
    refs::enrich(storage, references, log);
}

} // namespace bench
