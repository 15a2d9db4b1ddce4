// Time and memory of the record check over enriched records, for 100k and 1M records.
//   build/release/bench/check_bench [records]
// The records are made in memory and completed from small references, as after an import and
// the enrichment; about one in five hundred has a wrong SNILS and one in a thousand repeats the
// record before it, so the check finds a few problems as it would on real files.

#include "base/Log.h"
#include "check/RecordCheck.h"
#include "refs/Enrichment.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int organisationCount = 60;
constexpr int measureCount = 200;
constexpr int runs = 5;

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Nine digits of the number and the control number that makes it a right SNILS.
QByteArray snilsOf(qint64 nine) {
    QByteArray digits = QByteArray::number(nine).rightJustified(9, '0');
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (digits[i] - '0') * (9 - i);
    if (sum > 101)
        sum %= 101;
    digits += QByteArray::number(sum >= 100 ? 0 : sum).rightJustified(2, '0');
    return digits.insert(3, '-').insert(7, '-').insert(11, ' ');
}

void fillReferences(store::References& references) {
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

void fillRecords(store::RecordTable& storage, const store::References& references, int records) {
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

void measure(int records) {
    store::References references;
    fillReferences(references);
    store::RecordTable storage;
    fillRecords(storage, references, records);
    base::Log log;
    refs::enrich(storage, references, log);

    const long peakBefore = peakKilobytes();
    std::vector<double> times;
    double bestProcessorTime = 1e300;
    check::CheckOutcome outcome;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const std::clock_t processorStart = std::clock();
        timer.start();
        outcome = check::checkRecords(storage, references, QDate(2026, 12, 16), true);
        times.push_back(timer.nsecsElapsed() / 1e6);
        bestProcessorTime =
            std::min(bestProcessorTime, double(std::clock() - processorStart) * 1000 / CLOCKS_PER_SEC);
    }
    const long peakAfter = peakKilobytes();
    std::sort(times.begin(), times.end());
    std::printf(
        "%9d records: check best %7.1f ms, median %7.1f ms, processor time %7.1f ms; peak memory grown "
        "by %.1f bytes/record; %d records with an error, %d with a warning\n",
        records, times.front(), times[runs / 2], bestProcessorTime,
        (peakAfter - peakBefore) * 1024.0 / records, outcome.recordsWithError, outcome.recordsWithWarning);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1) {
        measure(args[1].toInt());
        return 0;
    }
    measure(100000);
    measure(1000000);
    return 0;
}
