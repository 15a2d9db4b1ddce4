#pragma once

// What the exports share: the records they leave out, the counts they log before writing, and
// the stamp of a run.

#include "base/Log.h"
#include "base/Outcome.h"
#include "base/TimeAndChance.h"
#include "store/Recipient.h"
#include "store/RecordTable.h"
#include "store/ReferenceRowOf.h"

#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace exports {

// What an export did. A selection that holds a record twice is emptied by the caller once the
// export returns: the export asks for it here and says so in the log where it found the repeat.
struct ExportOutcome : base::Outcome {
    bool selectionToEmpty = false;
};

// Records that an export leaves out, or treats apart, for one reason: reported in one warning
// line with their count and the numbers of the first hundred.
class LeftOut {
public:
    void add(const store::RecordRow& row);
    void report(base::Log& log, const QString& reason) const;
    int count() const { return count_; }

private:
    QStringList numbers_;
    int count_ = 0;
};

// Why an export leaves a record out: one kind of LeftOutRecords each.
enum class LeftOutReason {
    Unmatched,
    WithoutSnils,
    SnilsWithoutDigits,
    DifferentPeople,
    SentBefore,
    Corrects
};
inline constexpr int leftOutReasonCount = 6;

// What the export journal says of a record that an export holds back: it went out in an earlier
// package, or it corrects the sum or decision date of a record that did.
enum class PastExport : unsigned char { None, Sent, Corrects };
// By row of the records; empty when the journal holds back none of them.
using PastExports = std::vector<PastExport>;

inline PastExport pastExportOf(const PastExports& past, int row) {
    return past.empty() ? PastExport::None : past[static_cast<size_t>(row)];
}

// The reason in a few words, as the error of an export with nothing to write and the summary of
// a selection name it: "не указан СНИЛС получателя".
QString leftOutReasonText(LeftOutReason reason);

// Why a record cannot go out for want of its references or its recipient; nothing when it can.
std::optional<LeftOutReason> missingForExport(const store::RecordRow& row, bool inReferences);

// How many records are left out, by LeftOutReason.
using LeftOutCounts = std::array<int, leftOutReasonCount>;
// Each reason with its count, the reasons without a record skipped:
// "не указан СНИЛС получателя: 2, уже выгружались ранее: 1".
QString leftOutCountsText(const LeftOutCounts& counts);

// The records an export cannot write, each kind named in a warning line of its own: with no
// reference row there is nothing to write them with, and with no recipient (or one SNILS for
// different people) no decision or row for their payments to stand under.
struct LeftOutRecords {
    LeftOut unmatched; // organisation or measure not in the references
    LeftOut withoutSnils;
    LeftOut snilsWithoutDigits;
    LeftOut differentPeople;
    // Sent in earlier packages, or correcting what they carried; the package export names them
    // with those packages itself.
    LeftOut sentBefore;
    LeftOut corrections;

    // Notes a record that cannot go out for want of its references or its recipient; false when
    // it can.
    bool leaveOut(const store::RecordRow& row, bool inReferences);
    LeftOut& of(LeftOutReason reason);
    const LeftOut& of(LeftOutReason reason) const;
    LeftOutCounts counts() const;
    void report(base::Log& log) const;
    // Why nothing can be written when no record is left: the records never completed from the
    // references, or the number left out for each reason.
    QString nothingToWriteError(bool enriched) const;
};

// Whether the records of a group (rows of the selection by `Key::row`) name one person, as the
// first of them: a SNILS typed for the wrong person would hand that person's payments to another.
template <typename Key>
bool namesOnePerson(const store::RecordTable& selection, std::span<const Key> group, QDate today) {
    const store::RecordRow& first = selection.row(group.front().row);
    return std::all_of(group.begin() + 1, group.end(), [&](const Key& key) {
        return store::samePerson(first, selection.row(key.row), today);
    });
}

// The export folder as one run finds it: made with its missing parents when it is not there,
// and tidied of what killed writers left in it. A run that leaves nothing takes back a folder it
// made, when the folder is still empty: another export may have written there meanwhile.
class ExportFolder {
public:
    ExportFolder(const QString& path, base::Log& log);
    // Why the folder could not be made; empty when it is there.
    const QString& error() const { return error_; }
    void takeBack() const;

private:
    QString path_;
    bool existed_;
    QString error_;
};

// The organisations (or measures) of a selection, each told by its reference row, so that two rows
// of one name are two; records whose name no reference row has are told by that name.
class SubjectsMet {
public:
    explicit SubjectsMet(store::ReferenceRowOf rows);
    // The record's reference row (-1 when it has none), noted among those met.
    int meet(const store::RecordRow& record);
    int count() const { return count_; }

private:
    store::ReferenceRowOf rows_;
    std::vector<bool> met_;
    QSet<QByteArrayView> namesNotInReference_;
    int count_ = 0;
};

// What the selection holds: distinct organisations, measures and recipients.
struct SelectionCounts {
    int organisations = 0;
    int measures = 0;
    int recipients = 0;
};

// Whether a record stands in the selection twice: two rows with one record number.
bool hasRepeatedRecordNumbers(const store::RecordTable& selection);

// Logs the counts both exports start with. Returns the error text when a record stands in the
// selection twice, and asks for the selection to be emptied; empty when it may be written.
QString reviewSelection(const SelectionCounts& counts, bool repeatedRecordNumbers, ExportOutcome& outcome,
                        base::Log& log);

// Why an export of an empty selection writes nothing, and what the operator does about it.
QString emptySelectionError();

// When an export ran, as it names its file or folder: 2026-12-15_14-05-09.
QString runStamp(const base::TimeAndChance& chance);

} // namespace exports
