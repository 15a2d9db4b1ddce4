#include "export/SelectionSummary.h"

#include "base/SideThread.h"
#include "base/WholeFile.h"
#include "store/FirstRowOf.h"
#include "store/Recipient.h"
#include "store/ReferenceRowOf.h"
#include "store/TextAddressCache.h"

#include <QHash>
#include <QSet>
#include <QtNumeric>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <tuple>

namespace exports {

namespace {

constexpr int fractionDigits = store::Decimal::maxScale;
constexpr qint64 fractionUnits = 1'000'000'000'000; // 10^fractionDigits
constexpr std::array<qint64, fractionDigits + 1> powersOfTen = {
    1,          10,          100,           1'000,          10'000,          100'000,      1'000'000,
    10'000'000, 100'000'000, 1'000'000'000, 10'000'000'000, 100'000'000'000, fractionUnits};

// An organisation or a measure of the records, by the text that shows it: the reference's name
// the record was completed with (with its code when another reference row has that name), or else
// the code it came with from its file.
struct Subject {
    QString caption;
    bool named;       // shown by its reference name; codes sort after names
    bool inReference; // the package export finds its reference row
};

// What tells a record's subject from others: the reference row of a named record, or else the
// text that shows it.
struct SubjectIdentity {
    int referenceRow; // -1 when told by the text
    QByteArrayView text;

    size_t hash() const { return referenceRow >= 0 ? qHash(referenceRow) : qHash(text); }
    bool operator==(const SubjectIdentity& other) const {
        return referenceRow == other.referenceRow && (referenceRow >= 0 || text == other.text);
    }
};

// The subjects of one side (organisations or measures) met in the records, each numbered once.
// The names of completed records lie in the shared reference rows, one place for each row, so a
// subject met before is told by the address of its name without looking it up.
class SubjectIndex {
public:
    SubjectIndex(store::ReferenceRowOf rows, int codeColumn, QString codeCaption)
        : rows_(std::move(rows)), codeColumn_(codeColumn), codeCaption_(std::move(codeCaption)),
          byReferenceRow_(static_cast<size_t>(rows_.rowCount()), -1) {}

    SubjectIdentity identityOf(const store::RecordRow& row) const {
        const QByteArrayView name = row.utf8(rows_.nameColumn());
        if (name.isEmpty())
            return {-1, row.utf8(codeColumn_)};
        return {rows_.rowOf(row), name};
    }

    int indexOf(const store::RecordRow& row) {
        const QByteArrayView shown = textOf(row);
        if (const int* known = byAddress_.find(shown))
            return *known;
        const SubjectIdentity identity = identityOf(row);
        const int index = identity.referenceRow >= 0 ? indexOfReferenceRow(identity.referenceRow)
                                                     : indexOfText(row, identity.text);
        byAddress_.remember(shown, index);
        return index;
    }

    const Subject& subject(int index) const { return subjects_[static_cast<size_t>(index)]; }

private:
    // The text that shows the record's subject: its name, or its code when it has no name.
    QByteArrayView textOf(const store::RecordRow& row) const {
        const QByteArrayView name = row.utf8(rows_.nameColumn());
        return name.isEmpty() ? row.utf8(codeColumn_) : name;
    }

    int indexOfReferenceRow(int referenceRow) {
        int& index = byReferenceRow_[static_cast<size_t>(referenceRow)];
        if (index < 0) {
            QString caption = rows_.name(referenceRow);
            if (rows_.sharesName(referenceRow))
                caption +=
                    QStringLiteral(" (") + codeCaption_ + QString::fromUtf8(rows_.code(referenceRow)) + u')';
            index = add({caption, true, true});
        }
        return index;
    }

    // A name no reference row has, or the code of a record without a name.
    int indexOfText(const store::RecordRow& row, QByteArrayView text) {
        const bool named = !row.isEmpty(rows_.nameColumn());
        QHash<QByteArrayView, int>& byText = named ? byName_ : byCode_;
        auto found = byText.constFind(text);
        if (found != byText.cend())
            return found.value();
        QString caption = QString::fromUtf8(text);
        if (!named)
            caption = caption.isEmpty() ? QStringLiteral("не указана") : codeCaption_ + caption;
        // A record without a name is looked up by its empty name, as the package export does.
        return byText.insert(text, add({caption, named, rows_.rowOf(row) >= 0})).value();
    }

    int add(Subject subject) {
        subjects_.push_back(std::move(subject));
        return static_cast<int>(subjects_.size()) - 1;
    }

    store::ReferenceRowOf rows_;
    int codeColumn_;
    QString codeCaption_;
    std::vector<int> byReferenceRow_;
    QHash<QByteArrayView, int> byName_;
    QHash<QByteArrayView, int> byCode_;
    store::TextAddressCache<int, 64> byAddress_;
    std::vector<Subject> subjects_;
};

// The organisation and measure of each record, numbered as pairs in order of appearance.
class PairIndex {
public:
    explicit PairIndex(const store::References& references)
        : organisations_(store::ReferenceRowOf::organisations(references), Col_ONMSZ_EGISSO_KodONMSZ,
                         QStringLiteral("код ОНМСЗ ")),
          measures_(store::ReferenceRowOf::measures(references), Col_Mera_EGISSO_IdentifikatorLMSZ,
                    QStringLiteral("ЛМСЗ ")) {}

    int indexOf(const store::RecordRow& row) {
        const int organisation = organisations_.indexOf(row);
        const int measure = measures_.indexOf(row);
        const quint64 key = quint64(quint32(organisation)) << 32 | quint32(measure);
        auto found = pairs_.constFind(key);
        if (found == pairs_.cend()) {
            found = pairs_.insert(key, static_cast<int>(sides_.size()));
            sides_.push_back({organisation, measure});
        }
        return found.value();
    }

    int count() const { return static_cast<int>(sides_.size()); }
    const Subject& organisation(int pair) const { return organisations_.subject(sides_[pair].first); }
    const Subject& measure(int pair) const { return measures_.subject(sides_[pair].second); }
    // Whether the package export finds both in the references.
    bool inReferences(int pair) const { return organisation(pair).inReference && measure(pair).inReference; }

    // The key of a record's package group: its organisation, its measure and its recipient.
    struct GroupKey {
        const PairIndex* pairs;
        quint64 hash(const store::RecordRow& row) const {
            const size_t sides = qHashMulti(0, pairs->organisations_.identityOf(row).hash(),
                                            pairs->measures_.identityOf(row).hash());
            return store::snilsDigitsHash(row.utf8(Col_Poluchatel_SNILS)) ^ (sides * 0x9E3779B97F4A7C15ULL);
        }
        bool same(const store::RecordRow& a, const store::RecordRow& b) const {
            return pairs->organisations_.identityOf(a) == pairs->organisations_.identityOf(b) &&
                   pairs->measures_.identityOf(a) == pairs->measures_.identityOf(b) &&
                   store::sameSnilsDigits(a.utf8(Col_Poluchatel_SNILS), b.utf8(Col_Poluchatel_SNILS));
        }
    };

private:
    SubjectIndex organisations_;
    SubjectIndex measures_;
    QHash<quint64, int> pairs_;
    std::vector<std::pair<int, int>> sides_;
};

// The records of one recipient under one organisation and measure that the package would carry:
// it leaves them all out when they do not name one person, as the first of them.
struct PackageGroup {
    int firstKept = -1;
    int kept = 0;
    bool namesOthers = false;
};

// A sum cell as the exports read it; an empty cell or text that is no number adds nothing.
void addSum(SumTotal& total, QByteArrayView text) {
    if (text.isEmpty())
        return;
    if (const std::optional<store::Decimal> value = store::sumValue(text))
        total.add(*value);
}

class Summariser {
public:
    Summariser(const store::RecordTable& records, const store::References& references,
               const PastExports& pastExports, QDate today)
        : records_(records), pastExports_(pastExports), today_(today), pairs_(references),
          groups_(records, PairIndex::GroupKey{&pairs_}),
          packageGroups_(static_cast<size_t>(records.rowCount())) {}

    void walk() {
        for (int i = 0; i < records_.rowCount(); ++i)
            take(i);
        for (const int group : othersNamed_)
            rows_[static_cast<size_t>(pairOfRow(group))].leftOut[int(LeftOutReason::DifferentPeople)] +=
                packageGroups_[static_cast<size_t>(group)].kept;
    }

    std::vector<SummaryRow> rows() {
        for (int pair = 0; pair < pairs_.count(); ++pair) {
            rows_[static_cast<size_t>(pair)].organisation = pairs_.organisation(pair).caption;
            rows_[static_cast<size_t>(pair)].measure = pairs_.measure(pair).caption;
        }
        std::vector<int> order(rows_.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [this](int a, int b) { return shownBefore(a, b); });
        std::vector<SummaryRow> sorted;
        sorted.reserve(rows_.size());
        for (const int pair : order)
            sorted.push_back(std::move(rows_[static_cast<size_t>(pair)]));
        return sorted;
    }

private:
    void take(int i) {
        const store::RecordRow& row = records_.row(i);
        const int pair = pairs_.indexOf(row);
        if (rows_.size() <= static_cast<size_t>(pair))
            rows_.resize(static_cast<size_t>(pair) + 1);
        SummaryRow& summary = rows_[static_cast<size_t>(pair)];
        ++summary.records;
        addSum(summary.sum, row.utf8(Col_Mera_Summa));
        addSum(summary.equivalent, row.utf8(Col_Mera_SummaEcvivalent));
        // Records without the digits of a SNILS name no recipient and stand in no group.
        const int group = store::hasSnilsDigits(row.utf8(Col_Poluchatel_SNILS)) ? groups_.firstOf(i) : -1;
        summary.recipients += group == i;
        std::optional<LeftOutReason> reason;
        if (const PastExport past = pastExportOf(pastExports_, i); past == PastExport::Sent)
            reason = LeftOutReason::SentBefore;
        else if (past == PastExport::Corrects)
            reason = LeftOutReason::Corrects;
        else
            reason = missingForExport(row, pairs_.inReferences(pair));
        if (reason)
            ++summary.leftOut[static_cast<size_t>(*reason)];
        else
            keep(group, i);
    }

    // A record the package would carry joins its group, which it may show to name two people.
    void keep(int group, int i) {
        PackageGroup& kept = packageGroups_[static_cast<size_t>(group)];
        ++kept.kept;
        if (kept.firstKept < 0) {
            kept.firstKept = i;
        } else if (!kept.namesOthers &&
                   !store::samePerson(records_.row(kept.firstKept), records_.row(i), today_)) {
            kept.namesOthers = true;
            othersNamed_.push_back(group);
        }
    }

    int pairOfRow(int i) { return pairs_.indexOf(records_.row(i)); }

    // Names before codes, then by the captions, organisation first.
    bool shownBefore(int a, int b) const {
        const auto order = [this](int pair) {
            const Subject& organisation = pairs_.organisation(pair);
            const Subject& measure = pairs_.measure(pair);
            return std::tuple(!organisation.named, organisation.caption.toCaseFolded(), !measure.named,
                              measure.caption.toCaseFolded());
        };
        return order(a) < order(b);
    }

    const store::RecordTable& records_;
    const PastExports& pastExports_;
    QDate today_;
    PairIndex pairs_;
    store::FirstRowOf<PairIndex::GroupKey> groups_;
    std::vector<PackageGroup> packageGroups_; // by the first row of each group
    std::vector<int> othersNamed_;            // the groups that name more than one person
    std::vector<SummaryRow> rows_;            // by pair
};

// The distinct recipients of all the records: one may stand under several organisations or measures.
int recipientCount(const store::RecordTable& records) {
    store::FirstRowOf recipients(records, store::RecipientSnils{});
    int count = 0;
    for (int i = 0; i < records.rowCount(); ++i) {
        if (store::hasSnilsDigits(records.row(i).utf8(Col_Poluchatel_SNILS)) && recipients.firstOf(i) == i)
            ++count;
    }
    return count;
}

SummaryRow totalOf(const std::vector<SummaryRow>& rows) {
    SummaryRow total;
    total.organisation = QStringLiteral("Итого");
    for (const SummaryRow& row : rows) {
        total.records += row.records;
        total.sum.add(row.sum);
        total.equivalent.add(row.equivalent);
        for (size_t reason = 0; reason < total.leftOut.size(); ++reason)
            total.leftOut[reason] += row.leftOut[reason];
    }
    return total;
}

void appendLine(QByteArray& out, const QStringList& fields, QByteArrayView lineEnd) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(';');
        store::appendCsvField(out, fields[i].toUtf8(), ';');
    }
    out.append(lineEnd);
}

} // namespace

void SumTotal::add(store::Decimal value) {
    const qint64 unit = powersOfTen[static_cast<size_t>(value.scale)];
    addParts(value.units / unit,
             value.units % unit * powersOfTen[static_cast<size_t>(fractionDigits - value.scale)]);
}

void SumTotal::add(const SumTotal& other) {
    overflowed_ = overflowed_ || other.overflowed_;
    addParts(other.whole_, other.fraction_);
}

// `fraction` lies between -(10^12 - 1) and 10^12 - 1; the total's fraction is kept from 0 up.
void SumTotal::addParts(qint64 whole, qint64 fraction) {
    fraction_ += fraction;
    qint64 carry = 0;
    if (fraction_ >= fractionUnits)
        carry = 1;
    else if (fraction_ < 0)
        carry = -1;
    fraction_ -= carry * fractionUnits;
    overflowed_ = overflowed_ || qAddOverflow(whole_, whole, &whole_) || qAddOverflow(whole_, carry, &whole_);
}

QString SumTotal::text() const {
    if (overflowed_)
        return QStringLiteral("сумма больше 9 223 372 036 854 775 807");
    const bool negative = whole_ < 0;
    // -1.5 is kept as -2 and 0.5.
    const quint64 whole = negative ? quint64(0) - quint64(whole_ + (fraction_ > 0 ? 1 : 0)) : quint64(whole_);
    const qint64 fraction = negative && fraction_ > 0 ? fractionUnits - fraction_ : fraction_;
    QByteArray decimals = QByteArray::number(fraction).rightJustified(fractionDigits, '0');
    qsizetype kept = decimals.size();
    while (kept > 2 && decimals[kept - 1] == '0')
        --kept;
    decimals.truncate(kept);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(whole) + u',' +
           QString::fromLatin1(decimals);
}

double SumTotal::approximate() const {
    return double(whole_) + double(fraction_) / double(fractionUnits);
}

int SummaryRow::leftOutCount() const {
    return std::accumulate(leftOut.begin(), leftOut.end(), 0);
}

QStringList summaryCaptions() {
    return {QStringLiteral("ОНМСЗ"),
            QStringLiteral("Мера"),
            QStringLiteral("Записей"),
            QStringLiteral("Получателей (по СНИЛС)"),
            QStringLiteral("Сумма"),
            QStringLiteral("Сумма эквивалента"),
            QStringLiteral("Не войдут в пакет"),
            QStringLiteral("Причина")};
}

QStringList summaryCells(const SummaryRow& row) {
    return {row.organisation,
            row.measure,
            QString::number(row.records),
            QString::number(row.recipients),
            row.sum.text(),
            row.equivalent.text(),
            QString::number(row.leftOutCount()),
            leftOutCountsText(row.leftOut)};
}

SelectionSummary summariseRecords(const store::RecordTable& records, const store::References& references,
                                  const PastExports& pastExports, QDate today) {
    SelectionSummary summary;
    // Both walk every record: a second core counts the recipients of them all meanwhile.
    int recipients = 0;
    base::SideThread counting([&] { recipients = recipientCount(records); });
    Summariser summariser(records, references, pastExports, today);
    summariser.walk();
    summary.rows = summariser.rows();
    counting.join();
    summary.total = totalOf(summary.rows);
    summary.total.recipients = recipients;
    return summary;
}

QByteArray summaryText(const SelectionSummary& summary, QByteArrayView lineEnd) {
    QByteArray out;
    appendLine(out, summaryCaptions(), lineEnd);
    for (const SummaryRow& row : summary.rows)
        appendLine(out, summaryCells(row), lineEnd);
    appendLine(out, summaryCells(summary.total), lineEnd);
    return out;
}

QString saveSummary(const SelectionSummary& summary, const QString& path) {
    const QByteArray text = "\xEF\xBB\xBF" + summaryText(summary, "\r\n");
    return base::writeWholeFile(path, base::Naming::Exact,
                                [&text](QFileDevice& file) { return base::writeAll(file, text); })
        .error;
}

} // namespace exports
