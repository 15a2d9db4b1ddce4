#pragma once

// The records by organisation and measure, as the operator reconciles them with the accounts
// before a package goes out: how many records and recipients, their sums, and the records the
// package export would leave out, with why.

#include "export/ExportCommon.h"
#include "store/ValueHelpers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace store {
class RecordTable;
struct References;
} // namespace store

namespace exports {

// A total of sums, exact however many are added: whole units and twelve decimals kept apart, so
// that neither a binary fraction nor a rounded term changes it.
class SumTotal {
public:
    void add(store::Decimal value);
    void add(const SumTotal& other);
    // With a comma and at least two decimals, as the tables write sums: "1234,50", "0,125",
    // "-3,00"; a total beyond 64 bits of whole units says so.
    QString text() const;
    // Near enough to draw, not to reckon with.
    double approximate() const;
    bool operator==(const SumTotal&) const = default;

private:
    void addParts(qint64 whole, qint64 fraction);

    qint64 whole_ = 0;
    qint64 fraction_ = 0; // in units of 10^-12, from 0 to 10^12 - 1, also for a negative total
    bool overflowed_ = false;
};

// One organisation and measure of the records, or the totals of them all.
struct SummaryRow {
    QString organisation;
    QString measure;
    int records = 0;
    int recipients = 0; // distinct digits of the recipients' SNILS
    SumTotal sum;       // of the sums that read as numbers
    SumTotal equivalent;
    LeftOutCounts leftOut{};

    int leftOutCount() const;
};

struct SelectionSummary {
    std::vector<SummaryRow> rows; // by organisation, then by measure, names before codes
    SummaryRow total;             // "Итого"; its recipients counted once over all rows
};

// The columns of the summary, in the order the window, the command line and the CSV file show them.
enum class SummaryColumn {
    Organisation,
    Measure,
    Records,
    Recipients,
    Sum,
    Equivalent,
    LeftOut,
    Reasons,
};
inline constexpr int summaryColumnCount = 8;

QStringList summaryCaptions();
// The row's cells as every front shows them: numbers as a spreadsheet of the Russian settings
// reads them.
QStringList summaryCells(const SummaryRow& row);

// Sums up the records (a selection, or the whole storage) by organisation and measure in one walk.
// A record is left out for the reasons the package export has: `pastExports` marks by row the
// records the export journal holds back (empty when it holds back none). An organisation or measure the
// record was not completed with from the references is shown by the code it came with.
SelectionSummary summariseRecords(const store::RecordTable& records, const store::References& references,
                                  const PastExports& pastExports, QDate today);

// The summary as ';'-separated text: the captions, each row, the totals; `lineEnd` after each.
QByteArray summaryText(const SelectionSummary& summary, QByteArrayView lineEnd);

// Saves the summary as a CSV file a spreadsheet opens: UTF-8 with a byte-order mark, CR LF. The
// file is replaced only by a complete one. Returns why it could not be written, or empty text.
QString saveSummary(const SelectionSummary& summary, const QString& path);

} // namespace exports
