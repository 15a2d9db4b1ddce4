#pragma once

// The export journal as one run uses it: opened at the start, where what a killed export left is
// settled; asked which records went out before; told of every package as it is written; listed,
// and a package marked withdrawn, on the operator's word.

#include "export/PackageExport.h"
#include "journal/ExportJournal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace base {
class Log;
class TimeAndChance;
} // namespace base

namespace session {

// Which records of a table went out in packages that were not withdrawn, which correct the sum
// or decision date of a record such a package carried, and which went out under other personal
// data of their recipient.
struct SentBefore {
    exports::PastExports rows; // by row of the table; empty when none went out or corrects
    int count = 0;             // of the records sent before
    QString packageFile;       // the earliest package of those, for the operator's question
    QDateTime packageTime;
    QString packages; // every such package with its time, for the log: "X от 01.12.2026 10:00"
    int correctionCount = 0;
    QString correctionPackageFile; // the earliest package the corrections correct
    QDateTime correctionPackageTime;
    qint64 lastPackageId = 0;  // the newest package the journal held when asked
    journal::KeyLookup lookup; // what the journal answered, for the lines that name the differences
};

// The warning lines that name, one earlier package each, the records correcting what it carried
// (with the old and new values; `correctionsSent` when they go out all the same) and the records
// sent under other personal data (with which values differ).
QStringList pastExportLines(const SentBefore& sent, const store::RecordTable& records,
                            const store::RecordKeys& keys, bool correctionsSent);

// A package's state in words, as both fronts show it.
QString packageStateText(const journal::PackageEntry& entry);

class JournalKeeper {
public:
    explicit JournalKeeper(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // Opens the journal unless it is open (making it when there is none) and settles what a
    // killed export left, logging each package settled. Returns why it cannot be opened, or
    // empty text: a damaged or busy journal is tried again the next time it is needed, so that
    // the operator who moved a damaged file aside can go on without a restart.
    QString open(base::Log& log);

    // Which of the records went out before or correct what went out. Throws journal::JournalError
    // when the journal cannot answer.
    SentBefore sentBefore(const store::RecordKeys& keys) const;

    // What an export tells the journal of its package: the entry goes in as pending before the
    // file takes its name and is made final after, with the keys of the package's rows of the
    // selection. `sourceFiles` names the files of the rows. With `sentBefore` (the answer the
    // export acted on), records another instance journalled since refuse the package.
    // The journal must be open.
    exports::PackageAccount
    account(std::shared_ptr<const store::RecordKeys> selectionKeys, const base::TimeAndChance& chance,
            const std::function<QStringList(const std::vector<int>& rows)>& sourceFiles,
            std::optional<qint64> refuseSentAfter, base::Log& log);

    // The journal's packages, newest first. Throws journal::JournalError.
    std::vector<journal::PackageEntry> packages() const;
    // Throws journal::JournalError.
    journal::PackageEntry withdraw(const QString& fileName, const QDateTime& at);
    // SQLite's check of the file: the problems it names. Throws journal::JournalError.
    QStringList verify() const;

private:
    journal::ExportJournal& opened() const;

    QString path_;
    mutable std::optional<journal::ExportJournal> journal_;
};

} // namespace session
