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

// Which records of a table went out in packages that were not withdrawn.
struct SentBefore {
    std::vector<bool> rows; // by row of the table; empty when none went out
    int count = 0;
    QString packageFile; // the earliest such package, for the operator's question
    QDateTime packageTime;
    QString packages;         // every such package with its time, for the log: "X от 01.12.2026 10:00"
    qint64 lastPackageId = 0; // the newest package the journal held when asked
};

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

    // Which of the records went out before. Throws journal::JournalError when the journal cannot
    // answer.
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
