#include "session/JournalKeeper.h"

#include "base/Log.h"
#include "base/TimeAndChance.h"
#include "base/WholeFile.h"
#include "config/ProgramConstants.h"
#include "journal/JournalError.h"
#include "journal/JournalFiles.h"
#include "store/FactKey.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

namespace session {

namespace {

QString shownTime(const QDateTime& time) {
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// The packages named in the warning: the first three by time, then how many more.
QString packageList(std::vector<journal::SentIn> packages) {
    std::sort(packages.begin(), packages.end(),
              [](const journal::SentIn& a, const journal::SentIn& b) { return a.writtenAt < b.writtenAt; });
    constexpr size_t shown = 3;
    QStringList named;
    for (size_t i = 0; i < std::min(shown, packages.size()); ++i)
        named.append(packages[i].fileName + QStringLiteral(" от ") + shownTime(packages[i].writtenAt));
    QString list = named.join(QStringLiteral(", "));
    if (packages.size() > shown)
        list += QStringLiteral(" и ещё ") + QString::number(packages.size() - shown);
    return list;
}

journal::PackageEntry entryOf(const QString& path, const exports::PackageContent& content,
                              const QDateTime& now, const QStringList& sourceFiles) {
    const QFileInfo file(path);
    journal::PackageEntry entry;
    entry.fileName = file.fileName();
    entry.folder = QDir::toNativeSeparators(file.absolutePath());
    entry.writtenAt = now;
    entry.supplierCode = content.supplierCode;
    entry.account = journal::operatingSystemAccount();
    entry.programVersion = appVersion.toString();
    entry.decisions = content.decisionCount;
    entry.payments = content.paymentCount;
    entry.relatedPersons = content.relatedPersonCount;
    entry.sha256 = QString::fromLatin1(content.sha256.toHex());
    entry.sourceFiles = sourceFiles;
    return entry;
}

// What the two moments of one export share: the entry as it was added, to add it again when
// another instance's start dropped it between the two. An export that ends without telling
// either (an exception on the way) still unlocks the journal.
struct PendingPackage {
    PendingPackage() = default;
    PendingPackage(const PendingPackage&) = delete;
    PendingPackage& operator=(const PendingPackage&) = delete;
    ~PendingPackage() {
        if (journal)
            journal->releaseNaming();
    }

    qint64 id = 0;
    journal::PackageEntry entry;
    journal::PackageRecords records;
    journal::ExportJournal* journal = nullptr; // the journal the entry went into
};

} // namespace

QString packageStateText(const journal::PackageEntry& entry) {
    switch (entry.state) {
    case journal::PackageState::Pending:
        return QStringLiteral("записывается");
    case journal::PackageState::Final:
        return QStringLiteral("выгружен");
    case journal::PackageState::Withdrawn:
        return QStringLiteral("отклонён ") +
               entry.withdrawnAt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QStringLiteral(" (") +
               entry.withdrawnBy + u')';
    }
    return QString();
}

QString JournalKeeper::open(base::Log& log) {
    if (journal_)
        return QString();
    try {
        const QString folderError = base::makeFolder(QFileInfo(path_).absolutePath());
        if (!folderError.isEmpty())
            return QStringLiteral("Не удаётся создать папку журнала выгрузок ") + path_ +
                   QStringLiteral(": ") + folderError;
        journal_.emplace(journal::ExportJournal::open(path_));
        const journal::SettleOutcome settled = journal_->settle();
        for (const QString& package : settled.madeFinal)
            log.line(
                QStringLiteral("Журнал выгрузок: пакет ") + package +
                QStringLiteral(" был записан целиком до прерывания программы и отмечен как выгруженный"));
        for (const QString& package : settled.dropped)
            log.line(QStringLiteral("Журнал выгрузок: пакет ") + package +
                     QStringLiteral(" не был записан из-за прерывания программы, запись о нём удалена"));
        return QString();
    } catch (const journal::JournalError& error) {
        journal_.reset();
        return error.message();
    }
}

journal::ExportJournal& JournalKeeper::opened() const {
    Q_ASSERT(journal_);
    return *journal_;
}

SentBefore JournalKeeper::sentBefore(const store::RecordKeys& keys) const {
    const size_t count = keys.count();
    const journal::KeyLookup lookup =
        opened().lookup(count, [&keys] { return std::span<const store::FactKey>(keys.keys()); });
    SentBefore sent;
    sent.lastPackageId = lookup.lastPackageId;
    // The lookup reads every live package; the warning names those that carried these records.
    std::vector<bool> carried(lookup.packages.size());
    for (size_t row = 0; row < count; ++row) {
        const journal::SentIn* package = lookup.sentIn(row);
        if (!package)
            continue;
        carried[static_cast<size_t>(lookup.packageOfKey[row])] = true;
        if (sent.rows.empty())
            sent.rows.resize(count);
        sent.rows[row] = true;
        ++sent.count;
        if (sent.packageFile.isEmpty() || package->writtenAt < sent.packageTime) {
            sent.packageFile = package->fileName;
            sent.packageTime = package->writtenAt;
        }
    }
    std::vector<journal::SentIn> named;
    for (size_t package = 0; package < carried.size(); ++package) {
        if (carried[package])
            named.push_back(lookup.packages[package]);
    }
    if (sent.count > 0)
        sent.packages = packageList(std::move(named));
    return sent;
}

exports::PackageAccount
JournalKeeper::account(std::shared_ptr<const store::RecordKeys> selectionKeys,
                       const base::TimeAndChance& chance,
                       const std::function<QStringList(const std::vector<int>& rows)>& sourceFiles,
                       std::optional<qint64> refuseSentAfter, base::Log& log) {
    auto pending = std::make_shared<PendingPackage>();
    exports::PackageAccount account;
    // Called again with the next free name when another package took the name meanwhile: the
    // entry then moves to that name.
    account.beforeNaming = [this, pending, selectionKeys, &chance, sourceFiles,
                            refuseSentAfter](const QString& path, const exports::PackageContent& content) {
        try {
            if (pending->records.count() == 0)
                pending->records =
                    journal::PackageRecords(selectionKeys->keys(), content.rows, content.decisionIds);
            if (pending->id != 0)
                opened().drop(std::exchange(pending->id, 0));
            pending->entry = entryOf(path, content, chance.now(), sourceFiles(content.rows));
            pending->journal = &opened();
            pending->id = opened().addPending(pending->entry, pending->records, refuseSentAfter);
            return QString();
        } catch (const journal::JournalError& error) {
            return error.message();
        }
    };
    // The package is on the disk now: an entry that cannot be made final stays pending, and the
    // next start, finding the file, makes it final.
    account.named = [this, pending, &log](const QString&) {
        try {
            if (!opened().makeFinal(pending->id))
                opened().makeFinal(opened().addPending(pending->entry, pending->records));
        } catch (const journal::JournalError& error) {
            log.warning(QStringLiteral("Пакет записан, но в журнале выгрузок остался незавершённым (его "
                                       "отметит следующий запуск программы): ") +
                        error.message());
        }
    };
    // Dropped at once, so that a second try in this run does not take the records for sent.
    account.abandoned = [this, pending] {
        try {
            if (pending->id != 0)
                opened().drop(std::exchange(pending->id, 0));
        } catch (const journal::JournalError&) {
            // The next start finds no file for it and drops it.
        }
    };
    return account;
}

std::vector<journal::PackageEntry> JournalKeeper::packages() const {
    return opened().packages();
}

journal::PackageEntry JournalKeeper::withdraw(const QString& fileName, const QDateTime& at) {
    return opened().withdraw(fileName, at, journal::operatingSystemAccount());
}

QStringList JournalKeeper::verify() const {
    return opened().verify();
}

} // namespace session
