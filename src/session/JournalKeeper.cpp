#include "session/JournalKeeper.h"

#include "base/Log.h"
#include "base/SideThread.h"
#include "base/TimeAndChance.h"
#include "base/WholeFile.h"
#include "config/ProgramConstants.h"
#include "journal/JournalError.h"
#include "journal/JournalFiles.h"
#include "store/FactKey.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace session {

namespace {

QString shownTime(const QDateTime& time) {
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// The first three names, then how many more.
QString shortList(const QStringList& names) {
    constexpr qsizetype shown = 3;
    QString list = names.first(std::min(shown, names.size())).join(QStringLiteral(", "));
    if (names.size() > shown)
        list += QStringLiteral(" и ещё ") + QString::number(names.size() - shown);
    return list;
}

// The packages named in the warning: the first three by time, then how many more.
QString packageList(std::vector<journal::SentIn> packages) {
    std::sort(packages.begin(), packages.end(),
              [](const journal::SentIn& a, const journal::SentIn& b) { return a.writtenAt < b.writtenAt; });
    QStringList named;
    for (const journal::SentIn& package : packages)
        named.append(package.fileName + QStringLiteral(" от ") + shownTime(package.writtenAt));
    return shortList(named);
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
    // The selection's keys and details, the details in the order the package's blob keeps them,
    // are worked out beside the planning and writing of the package, which leave a core free: the
    // entry then waits for little once the package is whole.
    explicit PendingPackage(std::shared_ptr<const store::RecordKeys> selectionKeys)
        : keys(std::move(selectionKeys)),
          keysWorkedOut([this] { detailsInSubjectOrder = journal::DetailsInSubjectOrder(keys->details()); }) {
    }
    PendingPackage(const PendingPackage&) = delete;
    PendingPackage& operator=(const PendingPackage&) = delete;
    ~PendingPackage() {
        if (journal)
            journal->releaseNaming();
    }

    std::shared_ptr<const store::RecordKeys> keys;
    journal::DetailsInSubjectOrder detailsInSubjectOrder;
    qint64 id = 0;
    journal::PackageEntry entry;
    journal::PackageRecords records;
    journal::ExportJournal* journal = nullptr; // the journal the entry went into
    base::SideThread keysWorkedOut;            // last: it starts once the rest is made, and ends first
};

// A sum as the tables write it, with a comma and at least two decimals.
QString sumText(const store::RecordDetails& details) {
    if (details.sumScale == store::RecordDetails::noSum)
        return QStringLiteral("не число");
    const bool negative = details.sumUnits < 0;
    const int scale = std::max<int>(details.sumScale, 2);
    const QString digits =
        (QString::number(negative ? quint64(0) - quint64(details.sumUnits) : quint64(details.sumUnits)) +
         QString(scale - details.sumScale, u'0'))
            .rightJustified(scale + 1, u'0');
    return (negative ? QStringLiteral("-") : QString()) + digits.left(digits.size() - scale) + u',' +
           digits.right(scale);
}

QString dayText(qint32 day) {
    if (day == store::RecordDetails::noDate)
        return QStringLiteral("не дата");
    return QDate(day / 10000, day / 100 % 100, day % 100).toString(QStringLiteral("dd.MM.yyyy"));
}

// "сумма 1234,50 → 1300,00, дата решения 01.11.2026 → 05.11.2026": what a correction changes.
QString correctedValues(const store::RecordDetails& sent, const store::RecordDetails& now) {
    QStringList changes;
    if (sent.sumUnits != now.sumUnits || sent.sumScale != now.sumScale)
        changes.append(QStringLiteral("сумма ") + sumText(sent) + QStringLiteral(" → ") + sumText(now));
    if (sent.decisionDay != now.decisionDay)
        changes.append(QStringLiteral("дата решения ") + dayText(sent.decisionDay) + QStringLiteral(" → ") +
                       dayText(now.decisionDay));
    return changes.join(QStringLiteral(", "));
}

// "фамилия, дата рождения": which of the recipient's personal data differ.
QString changedPersonalData(const store::RecordDetails& sent, const store::RecordDetails& now) {
    static const std::array<QString, store::RecordDetails::personValueCount> names = {
        QStringLiteral("фамилия"), QStringLiteral("имя"), QStringLiteral("отчество"),
        QStringLiteral("дата рождения")};
    QStringList changed;
    for (size_t value = 0; value < names.size(); ++value) {
        if (sent.person[value] != now.person[value])
            changed.append(names[value]);
    }
    return changed.join(QStringLiteral(", "));
}

// One warning line per earlier package: `head` with the package and its time, the count of its
// records met, and the first hundred of them, each with what `describe` says of it.
QStringList linesByPackage(const std::vector<journal::DetailMatch>& matches, const journal::KeyLookup& lookup,
                           const store::RecordTable& records, const QString& head, const QString& tail,
                           const std::function<QString(const journal::DetailMatch&)>& describe) {
    constexpr int shown = 100;
    std::vector<std::vector<const journal::DetailMatch*>> byPackage(lookup.packages.size());
    for (const journal::DetailMatch& match : matches)
        byPackage[static_cast<size_t>(match.package)].push_back(&match);
    QStringList lines;
    for (size_t package = 0; package < byPackage.size(); ++package) {
        const auto& met = byPackage[package];
        if (met.empty())
            continue;
        QStringList described;
        for (size_t i = 0; i < std::min<size_t>(met.size(), shown); ++i)
            described.append(QStringLiteral("запись ") +
                             records.cell(static_cast<int>(met[i]->key), Col_NomerZapisi) +
                             QStringLiteral(": ") + describe(*met[i]));
        if (met.size() > shown)
            described.append(QStringLiteral("…"));
        const journal::SentIn& earlier = lookup.packages[package];
        lines.append(head + earlier.fileName + QStringLiteral(" от ") + shownTime(earlier.writtenAt) + tail +
                     QString::number(met.size()) + QStringLiteral(" (") +
                     described.join(QStringLiteral("; ")) + u')');
    }
    return lines;
}

} // namespace

QStringList pastExportLines(const SentBefore& sent, const store::RecordTable& records,
                            const store::RecordKeys& keys, bool correctionsSent) {
    // The details are asked for only when there is something to describe: otherwise the package's
    // entry works them out while the package goes to the disk.
    const auto now = [&keys](const journal::DetailMatch& match) { return keys.details()[match.key]; };
    QStringList lines = linesByPackage(
        sent.lookup.corrections, sent.lookup, records,
        QStringLiteral("Записи исправляют сумму или дату решения записей, выгруженных в пакете "),
        correctionsSent ? QStringLiteral(", выгружены повторно по решению оператора (прежнее решение "
                                         "остаётся на платформе): ")
                        : QStringLiteral(", в пакет не включены: "),
        [&](const journal::DetailMatch& match) { return correctedValues(match.sent, now(match)); });
    lines += linesByPackage(
        sent.lookup.personChanges, sent.lookup, records,
        QStringLiteral("Данные получателя отличаются от выгруженных в пакете "),
        QStringLiteral(" (исправьте их на платформе или отметьте пакет отклонённым и выгрузите записи "
                       "заново): "),
        [&](const journal::DetailMatch& match) { return changedPersonalData(match.sent, now(match)); });
    return lines;
}

QString packageStateText(const journal::PackageEntry& entry) {
    switch (entry.state) {
    case journal::PackageState::Pending:
        return QStringLiteral("записывается");
    case journal::PackageState::Final:
        return entry.fileFound ? QStringLiteral("выгружен") : QStringLiteral("выгружен, файл не найден");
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
        if (!settled.finalWithoutFile.isEmpty())
            log.warning(
                QStringLiteral("Журнал выгрузок: файлы пакетов, отмеченных как выгруженные, не найдены (") +
                shortList(settled.finalWithoutFile) +
                QStringLiteral("); их записи считаются выгруженными. Если пакет не был загружен на "
                               "платформу, отметьте его как отклонённый, чтобы выгрузить записи снова"));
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
    SentBefore sent;
    sent.lookup = opened().lookup(
        count, [&keys] { return std::span<const store::FactKey>(keys.keys()); },
        [&keys] { return std::span<const store::RecordDetails>(keys.details()); });
    const journal::KeyLookup& lookup = sent.lookup;
    sent.lastPackageId = lookup.lastPackageId;
    const auto mark = [&](size_t row, exports::PastExport past) {
        if (sent.rows.empty())
            sent.rows.resize(count);
        sent.rows[row] = past;
    };
    // The lookup reads every live package; the warning names those that carried these records.
    std::vector<bool> carried(lookup.packages.size());
    for (size_t row = 0; row < count; ++row) {
        const journal::SentIn* package = lookup.sentIn(row);
        if (!package)
            continue;
        carried[static_cast<size_t>(lookup.packageOfKey[row])] = true;
        mark(row, exports::PastExport::Sent);
        ++sent.count;
        if (sent.packageFile.isEmpty() || package->writtenAt < sent.packageTime) {
            sent.packageFile = package->fileName;
            sent.packageTime = package->writtenAt;
        }
    }
    for (const journal::DetailMatch& correction : lookup.corrections) {
        const journal::SentIn& package = lookup.packages[static_cast<size_t>(correction.package)];
        mark(correction.key, exports::PastExport::Corrects);
        ++sent.correctionCount;
        if (sent.correctionPackageFile.isEmpty() || package.writtenAt < sent.correctionPackageTime) {
            sent.correctionPackageFile = package.fileName;
            sent.correctionPackageTime = package.writtenAt;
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
    auto pending = std::make_shared<PendingPackage>(selectionKeys);
    exports::PackageAccount account;
    // Called again with the next free name when another package took the name meanwhile: the
    // entry then moves to that name.
    account.beforeNaming = [this, pending, &chance, sourceFiles,
                            refuseSentAfter](const QString& path, const exports::PackageContent& content) {
        try {
            if (pending->records.count() == 0) {
                pending->keysWorkedOut.join();
                pending->records = journal::PackageRecords(
                    pending->keys->keys(), pending->detailsInSubjectOrder, content.rows, content.decisionIds);
            }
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
