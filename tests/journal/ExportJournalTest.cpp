// The export journal on real SQLite files in a folder with a Cyrillic name: entries and their
// records, the pairing of entries with package files, lookups, sharing the file between
// connections, and files it must refuse.

#include "journal/ExportJournal.h"
#include "journal/JournalError.h"
#include "journal/JournalFiles.h"
#include "journal/SqliteConnection.h"
#include "support/FileHolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;
using journal::ExportJournal;
using journal::JournalError;
using journal::PackageEntry;
using journal::PackageState;

namespace {

// Whole seconds, no milliseconds: the tests compare the time read back for equality, and a stored
// text such as 2026-12-01T10:00:00 has no place for a fraction.
const QDateTime writtenAt(QDate(2026, 12, 15), QTime(13, 5, 9));

// The same name gives the same key, so a test can refer to one fact by a short word. The order of
// the keys has nothing to do with the order of the names, which is why the tests sort by key
// before comparing.
store::FactKey key(const char* name) {
    return store::murmur3x64Hash128(name);
}

// Pads n with zeros to twelve decimal digits, so decision(7) is
// 00000000-0000-4000-8000-000000000007. n must not be negative: the minus sign would make the text
// unreadable to fromString, which then returns a null id.
QUuid decision(int n) {
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')));
}

// A file that cannot be opened reads the same as an empty one, so a test that builds on the bytes
// should check their size first.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file. The bytes have reached it on return, because the QFile closes at the
// end of the function. A failed ASSERT leaves only this helper: the calling test goes on with the
// failure recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// GoogleTest builds a new fixture for each test, so each starts in its own temporary folder
// without a journal. The packages lie in a subfolder, and the journal lies beside it.
class JournalTest : public ::testing::Test {
protected:
    // Deletes the folder with its contents when the fixture goes. The journals a test opens are
    // locals of its body and are closed by then, which matters on Windows, where an open file
    // cannot be deleted.
    QTemporaryDir home;
    QString folder;
    QString journalPath;

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that was not made.
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Выгрузки ЕГИССО")));
        folder = home.filePath(QStringLiteral("Выгрузки ЕГИССО"));
        // Only the path is set. The file appears when a test first opens a journal or a connection
        // there.
        journalPath = home.filePath(journal::journalFileName());
    }

    // A package file on disk and its entry, as the export makes them.
    PackageEntry package(const QString& fileName, const QByteArray& contents = "decisions") {
        // The file has to exist before the hash is taken below. With the default contents
        // different packages have the same hash and differ only by name.
        writeFile(QDir(folder).filePath(fileName), contents);
        PackageEntry entry;
        entry.fileName = fileName;
        entry.folder = folder;
        entry.writtenAt = writtenAt;
        entry.supplierCode = QStringLiteral("1234");
        entry.account = QStringLiteral("оператор");
        entry.programVersion = QStringLiteral("1.2.3");
        // Three different numbers, so that two columns swapped in storing or reading would show.
        // They are not derived from the records passed along with the entry.
        entry.decisions = 2;
        entry.payments = 3;
        entry.relatedPersons = 1;
        // Hashed from the file on disk, so settle() finds a match until a test removes or
        // overwrites the file.
        entry.sha256 = journal::fileSha256(QDir(folder).filePath(fileName));
        entry.sourceFiles = {QStringLiteral("Получатели январь.csv"), QStringLiteral("СФР.csv")};
        return entry;
    }

    // Numbers the decisions from 1 in the order of the names: {"a", "b"} gives a decision(1) and b
    // decision(2). A repeated name repeats its key under another decision, so {"b", "c", "b"} has
    // b under 1 and 3.
    static std::vector<journal::SentRecord> sentRecords(std::initializer_list<const char*> names) {
        std::vector<journal::SentRecord> result;
        int n = 0;
        for (const char* name : names)
            result.push_back({key(name), decision(++n)});
        return result;
    }

    // Built without record details, so a lookup can tell of such a package only that a key was
    // sent, not what changed since.
    static journal::PackageRecords records(std::initializer_list<const char*> names) {
        return journal::PackageRecords(sentRecords(names));
    }

    // Takes an entry through both steps of an export, pending and then final. It uses EXPECT
    // because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    qint64 addFinal(ExportJournal& journal, const QString& fileName,
                    std::initializer_list<const char*> names) {
        const qint64 id = journal.addPending(package(fileName), records(names));
        EXPECT_TRUE(journal.makeFinal(id));
        return id;
    }

    // The file names of the packages the keys were sent in, "-" for none.
    static std::vector<QString> sentIn(const ExportJournal& journal,
                                       std::initializer_list<const char*> names) {
        std::vector<store::FactKey> keys;
        for (const char* name : names)
            keys.push_back(key(name));
        // Answers go by position: sentIn(i) belongs to keys[i] and is null when no package counts
        // for that key. A name asked for twice is answered twice.
        const journal::KeyLookup lookup = journal.lookup(keys);
        std::vector<QString> files;
        for (size_t i = 0; i < keys.size(); ++i)
            files.push_back(lookup.sentIn(i) ? lookup.sentIn(i)->fileName : QStringLiteral("-"));
        return files;
    }
};

// The inner block closes the first journal, so the checks after it see what the file kept and not
// what an object still held in memory.
TEST_F(JournalTest, KeepsEveryPackageAcrossOpenings) {
    {
        ExportJournal journal = ExportJournal::open(journalPath);
        // Opening alone makes the file; no entry has been written yet.
        EXPECT_TRUE(QFileInfo::exists(journalPath));
        EXPECT_TRUE(journal.packages().empty());
        addFinal(journal, QStringLiteral("первый.csv"), {"a", "b"});
        addFinal(journal, QStringLiteral("второй.csv"), {"c"});
    }
    ExportJournal journal = ExportJournal::open(journalPath);
    const std::vector<PackageEntry> packages = journal.packages();
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages[0].fileName, u"второй.csv"); // newest first
    const PackageEntry& first = packages[1];
    // Only a yardstick for the comparison and never added to the journal. It writes the same bytes
    // under the same name again, so its hash equals the stored one.
    const PackageEntry written = package(QStringLiteral("первый.csv"));
    EXPECT_EQ(first.folder, written.folder);
    EXPECT_EQ(first.writtenAt, writtenAt);
    EXPECT_EQ(first.supplierCode, written.supplierCode);
    EXPECT_EQ(first.account, written.account);
    EXPECT_EQ(first.programVersion, written.programVersion);
    EXPECT_EQ(std::tuple(first.decisions, first.payments, first.relatedPersons), std::tuple(2, 3, 1));
    EXPECT_EQ(first.sha256, written.sha256);
    // A SHA-256 is 32 bytes, written as two hexadecimal digits each.
    EXPECT_EQ(first.sha256.size(), 64);
    EXPECT_EQ(first.sourceFiles, written.sourceFiles);
    EXPECT_EQ(first.state, PackageState::Final);
    // Counted by the journal from the records a and b, as package() sets no recordCount. It equals
    // the number of decisions here only because both happen to be 2.
    EXPECT_EQ(first.recordCount, 2);
    std::vector<journal::SentRecord> sent = sentRecords({"a", "b"});
    // The journal returns the records in key order, while sentRecords() lists them in the order of
    // the names. Sorting whole records keeps each decision with its key.
    std::sort(sent.begin(), sent.end(), [](const auto& x, const auto& y) { return x.key < y.key; });
    const std::vector<journal::SentRecord> kept = journal.records(first.id);
    ASSERT_EQ(kept.size(), 2u);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(std::tuple(kept[i].key, kept[i].decisionId), std::tuple(sent[i].key, sent[i].decisionId));
    // An id that no entry has gives an empty list, not an error.
    EXPECT_TRUE(journal.records(first.id + 100).empty());
    EXPECT_EQ(sentIn(journal, {"a", "c", "x"}),
              (std::vector<QString>{u"первый.csv"_qs, u"второй.csv"_qs, u"-"_qs}));
    EXPECT_TRUE(journal.verify().isEmpty());
}

// A package's records are kept in the order of their keys, each with the decision it went out
// under, whatever order the package wrote them in.
TEST_F(JournalTest, RecordsAreKeptByKeyWithTheirDecisions) {
    // Two bytes have 65536 values, and 5000 keys make about 12.5 million pairs, so some 190 pairs
    // are expected to agree in them. Their order then rests on the later bytes, which a sort by
    // the leading bytes alone would get wrong.
    constexpr int count = 5000; // enough for keys to share their first two bytes
    std::vector<store::FactKey> keysByRow;
    for (int row = 0; row < count; ++row)
        keysByRow.push_back(store::murmur3x64Hash128(QByteArray::number(row)));
    // rows holds indexes into keysByRow, which itself stays in ascending row order.
    std::vector<int> rows; // the package writes the rows backwards
    // Runs parallel to rows, not to keysByRow: the first element is decision(4999), because rows
    // starts with 4999. Pairing it with keysByRow instead would give the key of row 0 the decision
    // of row 4999.
    std::vector<QUuid> decisions;
    for (int row = count - 1; row >= 0; --row) {
        rows.push_back(row);
        decisions.push_back(decision(row));
    }
    ExportJournal journal = ExportJournal::open(journalPath);
    const qint64 id = journal.addPending(
        package(QStringLiteral("пакет.csv")),
        journal::PackageRecords(keysByRow, journal::DetailsInSubjectOrder(), rows, decisions));
    const std::vector<journal::SentRecord> kept = journal.records(id);
    ASSERT_EQ(kept.size(), size_t(count));
    EXPECT_TRUE(
        std::is_sorted(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.key < y.key; }));
    for (const journal::SentRecord& record : kept) {
        // The position of the key is its row, and so the number of its decision. A key that was
        // never sent would give 5000, a decision the package does not contain, and fail the
        // comparison below.
        const auto row = std::find(keysByRow.begin(), keysByRow.end(), record.key) - keysByRow.begin();
        EXPECT_EQ(record.decisionId, decision(static_cast<int>(row)));
    }
}

// A pending entry already blocks its facts from being taken as unsent, since its package may be in
// place although makeFinal was not reached.
TEST_F(JournalTest, PendingEntryCountsAsSentUntilDropped) {
    ExportJournal journal = ExportJournal::open(journalPath);
    const qint64 kept = journal.addPending(package(QStringLiteral("пакет.csv")), records({"a"}));
    const qint64 failed = journal.addPending(package(QStringLiteral("не переименован.csv")), records({"b"}));
    // The newest entry comes first, so index 0 is the second one added.
    EXPECT_EQ(journal.packages()[0].state, PackageState::Pending);
    EXPECT_EQ(sentIn(journal, {"a", "b"}),
              (std::vector<QString>{u"пакет.csv"_qs, u"не переименован.csv"_qs}));

    EXPECT_TRUE(journal.makeFinal(kept));
    // Dropping takes the records along with the entry, so b counts as unsent again while a is not
    // affected.
    journal.drop(failed);
    EXPECT_FALSE(journal.makeFinal(failed)); // gone: the caller learns it
    EXPECT_EQ(sentIn(journal, {"a", "b"}), (std::vector<QString>{u"пакет.csv"_qs, u"-"_qs}));
    ASSERT_EQ(journal.packages().size(), 1u);
    EXPECT_EQ(journal.packages()[0].state, PackageState::Final);
}

// A kill between the pending entry and the final one: the next start keeps the entry whose file
// is in place with its hash, and drops those whose file never got there or is another file.
TEST_F(JournalTest, SettleKeepsEntriesWithTheirFileAndDropsTheRest) {
    ExportJournal journal = ExportJournal::open(journalPath);
    // This file stays in place with the bytes that were hashed, so its entry is the one settle()
    // has to make final.
    journal.addPending(package(QStringLiteral("переименован.csv")), records({"a"}));
    journal.addPending(package(QStringLiteral("не переименован.csv")), records({"b"}));
    // Removed only now because package() needs the file to compute the hash. What remains is an
    // entry whose package never got its name.
    QFile::remove(QDir(folder).filePath(QStringLiteral("не переименован.csv")));
    journal.addPending(package(QStringLiteral("чужой.csv")), records({"c"}));
    // Overwritten after the hash was taken: the name matches and the contents do not, so the
    // presence of a file is not enough to keep the entry.
    writeFile(QDir(folder).filePath(QStringLiteral("чужой.csv")), "another package of that name");
    // Already final, so settle() must neither touch nor report it. Going last, its makeFinal also
    // ends the naming that addPending began, and the settle() below need not wait.
    addFinal(journal, QStringLiteral("прежний.csv"), {"d"});

    // Settles through a second opening, as a new start of the program would, while the first
    // journal stays open and later has to see the result.
    const journal::SettleOutcome settled = ExportJournal::open(journalPath).settle();
    // settle() reports full paths with the separators of the platform, so on Windows the expected
    // ones need backslashes.
    const auto inFolder = [&](const char16_t* name) {
        return QDir::toNativeSeparators(QDir(folder).filePath(QString::fromUtf16(name)));
    };
    EXPECT_EQ(settled.madeFinal, QStringList{inFolder(u"переименован.csv")});
    // Both reasons for dropping, no file and another file, land in one list, in the order the
    // entries were added.
    EXPECT_EQ(settled.dropped, (QStringList{inFolder(u"не переименован.csv"), inFolder(u"чужой.csv")}));
    EXPECT_EQ(sentIn(journal, {"a", "b", "c", "d"}),
              (std::vector<QString>{u"переименован.csv"_qs, u"-"_qs, u"-"_qs, u"прежний.csv"_qs}));
    for (const PackageEntry& entry : journal.packages())
        EXPECT_EQ(entry.state, PackageState::Final) << entry.fileName.toStdString();

    // No pending entry is left, so a second run finds nothing to do and reports nothing.
    const journal::SettleOutcome again = journal.settle();
    EXPECT_TRUE(again.madeFinal.isEmpty() && again.dropped.isEmpty());
}

// Another instance starting while a package is being named waits for its name (here past its
// busy timeout, leaving the entry to the next start) instead of dropping the entry of a package
// whose file is not yet in place; once the exporting instance is done, or stopped without a word,
// the journal is free again.
TEST_F(JournalTest, AnEntryBeingNamedIsLeftToItsInstance) {
    ExportJournal exporting = ExportJournal::open(journalPath);
    const QString temporaryName = QStringLiteral(".~пакет.tmp");
    const PackageEntry entry = package(QStringLiteral("пакет.csv"));
    // package() had to make the file under its final name to hash it. The rename takes it back to
    // the moment before naming, when only the temporary file exists.
    ASSERT_TRUE(QFile::rename(QDir(folder).filePath(entry.fileName), QDir(folder).filePath(temporaryName)));
    const qint64 id = exporting.addPending(entry, records({"a"}));

    // The short timeout keeps the test quick, since the settle() below waits it out in full.
    ExportJournal starting = ExportJournal::open(journalPath, 200ms);
    const journal::SettleOutcome whileNaming = starting.settle();
    // Both lists stay empty because the entry is left pending. Judged by the folder alone it would
    // have been dropped, as there is no пакет.csv in it at this moment.
    EXPECT_TRUE(whileNaming.madeFinal.isEmpty() && whileNaming.dropped.isEmpty());

    ASSERT_TRUE(QFile::rename(QDir(folder).filePath(temporaryName), QDir(folder).filePath(entry.fileName)));
    EXPECT_TRUE(exporting.makeFinal(id));
    // The other connection sees the entry, so its earlier settle() did not remove it.
    EXPECT_EQ(sentIn(starting, {"a"}), std::vector<QString>{u"пакет.csv"_qs});

    // Stopped between its entry and its name: the entry waits for the next start.
    exporting.addPending(package(QStringLiteral("прерван.csv")), records({"b"}));
    QFile::remove(QDir(folder).filePath(QStringLiteral("прерван.csv")));
    // Ends the hold on naming without makeFinal, which leaves the entry pending. While the hold
    // lasts, settle() on the other connection would again leave the entry alone.
    exporting.releaseNaming();
    // Now the entry can be judged by its file, which is gone. пакет.csv is final by this time and
    // so does not appear.
    EXPECT_EQ(starting.settle().dropped,
              QStringList{QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("прерван.csv")))});
}

TEST_F(JournalTest, LookupGivesTheEarliestPackageNotWithdrawn) {
    ExportJournal journal = ExportJournal::open(journalPath);
    // With no package to compare them with, the keys are never asked for.
    const journal::KeyLookup none = journal.lookup(2, []() -> std::span<const store::FactKey> {
        ADD_FAILURE() << "keys asked for";
        return {};
    });
    // One slot for each key asked for, with -1 where no package has it. The slots are there even
    // though the keys were never fetched.
    EXPECT_EQ(none.packageOfKey, (std::vector<int>{-1, -1}));
    addFinal(journal, QStringLiteral("январь.csv"), {"a", "b"});
    // b is in both packages and twice in this one, so the lookup has to cope with repeats within a
    // package as well as across packages.
    addFinal(journal, QStringLiteral("февраль.csv"), {"b", "c", "b"});
    // b goes to январь.csv because that package was added first, and both times it is asked for; c
    // is only in февраль.csv and x in none.
    EXPECT_EQ(sentIn(journal, {"c", "a", "b", "x", "b"}),
              (std::vector<QString>{u"февраль.csv"_qs, u"январь.csv"_qs, u"январь.csv"_qs, u"-"_qs,
                                    u"январь.csv"_qs}));

    const QDateTime withdrawnAt = writtenAt.addDays(2);
    const PackageEntry withdrawn =
        journal.withdraw(QStringLiteral("январь.csv"), withdrawnAt, QStringLiteral("кассир"));
    // Withdrawing keeps the count of records in the entry, though they no longer count as sent.
    EXPECT_EQ(withdrawn.recordCount, 2);
    // a was sent only in the withdrawn package and becomes unsent. b falls through to the next
    // package that has it, февраль.csv.
    EXPECT_EQ(sentIn(journal, {"c", "a", "b"}),
              (std::vector<QString>{u"февраль.csv"_qs, u"-"_qs, u"февраль.csv"_qs}));
    // A withdrawn entry stays in the list at its old place: февраль.csv is newer and takes index
    // 0.
    const PackageEntry listed = journal.packages()[1];
    EXPECT_EQ(std::tuple(listed.state, listed.withdrawnAt, listed.withdrawnBy),
              std::tuple(PackageState::Withdrawn, withdrawnAt, u"кассир"_qs));
    EXPECT_TRUE(journal.lookup({}).packageOfKey.empty());
}

// Details of one sent record and of records asked for, with the same subject unless told.
store::RecordDetails details(qint64 sumUnits, qint32 day, quint32 surname = 1, quint64 subject = 7) {
    store::RecordDetails result;
    result.subject = subject;
    // Counted in units of the scale below: with two decimal places 10000 is 100,00.
    result.sumUnits = sumUnits;
    result.sumScale = 2;
    // A calendar date written as one number, year, month, day: 20240110 is 10 January 2024.
    result.decisionDay = day;
    // Only the surname varies between calls. The other three numbers are constant, so a difference
    // in person always comes from the surname.
    result.person = {surname, 2, 3, 4};
    return result;
}

// A record of a subject sent corrects it when its sum or decision date differs and it was not sent
// as it stands; one sent as it stands under another surname is named; a withdrawn package and a
// package without details tell neither.
TEST_F(JournalTest, LookupTellsCorrectionsAndChangedPersonalData) {
    ExportJournal journal = ExportJournal::open(journalPath);
    // Keys and details below are parallel by index. The third pair is in neither of the two
    // packages built from these lists; "old" is sent further down without details.
    const std::vector<store::FactKey> sentKeys{key("sent"), key("withdrawn"), key("old")};
    const std::vector<store::RecordDetails> sentDetails{
        details(10000, 20240110), details(500, 20240110, 1, 9), details(700, 20240110, 1, 11)};
    // Each package takes a one-element slice of this list: the first sends row 0, "sent", and the
    // second row 1, "withdrawn". Both are given the whole list of keys and details, and only their
    // own row must count.
    const std::vector<int> rows{0, 1};
    const std::vector<QUuid> decisions{decision(1), decision(2)};
    const qint64 live =
        journal.addPending(package(QStringLiteral("живой.csv")),
                           journal::PackageRecords(sentKeys, journal::DetailsInSubjectOrder(sentDetails),
                                                   {rows.data(), 1}, {decisions.data(), 1}));
    ASSERT_TRUE(journal.makeFinal(live));
    const qint64 withdrawn =
        journal.addPending(package(QStringLiteral("отклонён.csv")),
                           journal::PackageRecords(sentKeys, journal::DetailsInSubjectOrder(sentDetails),
                                                   {rows.data() + 1, 1}, {decisions.data(), 1}));
    ASSERT_TRUE(journal.makeFinal(withdrawn));
    journal.withdraw(QStringLiteral("отклонён.csv"), writtenAt, QStringLiteral("оператор"));
    // records() carries no details, so "old" counts as sent, but there is nothing to compare a
    // later record of the same subject with.
    addFinal(journal, QStringLiteral("без подробностей.csv"), {"old"});

    // The key decides whether the record was sent as it stands, and the details decide whether it
    // resembles one that was. The two are independent here, because key() hashes only the name.
    struct Asked {
        const char* key;
        store::RecordDetails details;
        const char* finding; // "correction", "person" or "-"
    };
    // The sent record has subject 7, sum 10000 and day 20240110. "new sum" shares the subject,
    // differs in the sum and has an unsent key, so it is a correction. "grounds" has an unsent key
    // too, but neither sum nor date differs, so it is not.
    const std::vector<Asked> asked{
        {"sent", details(10000, 20240110), "-"},                 // as it was sent
        {"sent", details(10000, 20240110, 5), "person"},         // another surname
        {"new sum", details(13000, 20240110), "correction"},     // 100,00 → 130,00
        {"new date", details(10000, 20240111), "correction"},    // another decision date
        {"grounds", details(10000, 20240110), "-"},              // same values, another fact
        {"elsewhere", details(13000, 20240110, 1, 8), "-"},      // another subject
        {"after withdrawal", details(900, 20240110, 1, 9), "-"}, // the package was withdrawn
        {"after old", details(900, 20240110, 1, 11), "-"},       // the package keeps no details
    };
    std::vector<store::FactKey> keys;
    std::vector<store::RecordDetails> askedDetails;
    for (const Asked& record : asked) {
        keys.push_back(key(record.key));
        askedDetails.push_back(record.details);
    }
    // Both functions return views of local vectors, which have to stay alive and unchanged until
    // lookup returns. The size and both lists must agree, as results refer to records by index.
    const journal::KeyLookup lookup = journal.lookup(
        keys.size(), [&] { return std::span<const store::FactKey>(keys); },
        [&] { return std::span<const store::RecordDetails>(askedDetails); });
    // Starts with "-", so a record that no match names keeps it. The person loop runs second and
    // would overwrite "correction" if a record were in both lists.
    std::vector<std::string> findings(asked.size(), "-");
    for (const journal::DetailMatch& match : lookup.corrections) {
        // match.key is the index of the record asked for, not a hash.
        findings[match.key] = "correction";
        EXPECT_EQ(lookup.packages[static_cast<size_t>(match.package)].fileName, u"живой.csv");
        // The match carries the details as they were sent, 10000, and not those asked about, such
        // as 13000.
        EXPECT_EQ(match.sent.sumUnits, 10000);
    }
    for (const journal::DetailMatch& match : lookup.personChanges)
        findings[match.key] = "person";
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(findings[i], asked[i].finding) << asked[i].key;
}

// A journal the previous version made is brought up to date when opened: its entries stay, their
// records still count as sent, and new entries keep their details.
TEST_F(JournalTest, AJournalOfThePreviousVersionIsReadAndKept) {
    {
        // A plain connection, because ExportJournal would make the tables in their present form.
        // The block closes it before the journal is opened.
        const journal::Connection db(journalPath, true, 1s);
        // Spelled out as SQL so that changes to the journal's own tables cannot alter the starting
        // point. Here package_records has no place for record details, and user_version is 1.
        db.execute(R"(
PRAGMA journal_mode = WAL;
CREATE TABLE package (
    id INTEGER PRIMARY KEY AUTOINCREMENT, file_name TEXT NOT NULL, folder TEXT NOT NULL,
    written_at TEXT NOT NULL, supplier_code TEXT NOT NULL, account TEXT NOT NULL,
    program_version TEXT NOT NULL, decisions INTEGER NOT NULL, payments INTEGER NOT NULL,
    related_persons INTEGER NOT NULL, sha256 TEXT NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('pending', 'final', 'withdrawn')),
    withdrawn_at TEXT, withdrawn_by TEXT, record_count INTEGER NOT NULL);
CREATE INDEX package_by_file_name ON package (file_name);
CREATE TABLE package_source (
    package_id INTEGER NOT NULL REFERENCES package (id) ON DELETE CASCADE, position INTEGER NOT NULL,
    file_name TEXT NOT NULL, PRIMARY KEY (package_id, position)) WITHOUT ROWID;
CREATE TABLE package_records (
    package_id INTEGER PRIMARY KEY REFERENCES package (id) ON DELETE CASCADE,
    record_keys BLOB NOT NULL, decision_ids BLOB NOT NULL);
PRAGMA user_version = 1;
INSERT INTO package VALUES (1, 'прежний.csv', '/папка', '2026-12-01T10:00:00', '1234', 'оператор', '1.0.0',
    1, 1, 0, 'abc', 'final', NULL, NULL, 1);
)");
        const store::FactKey old = key("old");
        // One record: 16 bytes of key and 16 bytes of decision id, in step with the record_count
        // of 1 above. The key is bound as a view, so old has to outlive run(), as it does.
        db.prepare("INSERT INTO package_records VALUES (1, ?, ?)")
            .bindBlob(1, QByteArrayView(reinterpret_cast<const char*>(old.bytes.data()), 16))
            .bindBlob(2, QByteArray(16, '\0'))
            .run();
    }
    {
        ExportJournal journal = ExportJournal::open(journalPath);
        ASSERT_EQ(journal.packages().size(), 1u);
        EXPECT_EQ(journal.packages()[0].fileName, u"прежний.csv");
        // The key stored in the old form is still found after the upgrade.
        EXPECT_EQ(sentIn(journal, {"old", "new"}), (std::vector<QString>{u"прежний.csv"_qs, u"-"_qs}));
        const std::vector<store::FactKey> keys{key("new")};
        const std::vector<store::RecordDetails> newDetails{details(100, 20240110)};
        const std::vector<int> rows{0};
        const std::vector<QUuid> decisions{decision(1)};
        // A package with details goes into the upgraded journal. прежний.csv has none, so only
        // this one can yield a correction later.
        ASSERT_TRUE(journal.makeFinal(journal.addPending(
            package(QStringLiteral("новый.csv")),
            journal::PackageRecords(keys, journal::DetailsInSubjectOrder(newDetails), rows, decisions))));
    }
    // Opened once more, so the upgraded file must be accepted as it is and the details must come
    // from disk.
    ExportJournal journal = ExportJournal::open(journalPath);
    // Compared with an empty list instead of checked with isEmpty(), so that a failure prints the
    // faults found.
    EXPECT_EQ(journal.verify(), QStringList());
    const std::vector<store::FactKey> keys{key("corrected")};
    // Same subject and date as the new package's record, but 200 instead of 100 and under an
    // unsent key, which makes it a correction.
    const std::vector<store::RecordDetails> corrected{details(200, 20240110)};
    const journal::KeyLookup lookup = journal.lookup(
        1, [&] { return std::span<const store::FactKey>(keys); },
        [&] { return std::span<const store::RecordDetails>(corrected); });
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(lookup.corrections.size(), 1u);
    EXPECT_EQ(lookup.packages[static_cast<size_t>(lookup.corrections[0].package)].fileName, u"новый.csv");
}

TEST_F(JournalTest, WithdrawalOfAnUnknownOrWithdrawnPackageIsRefused) {
    ExportJournal journal = ExportJournal::open(journalPath);
    addFinal(journal, QStringLiteral("январь.csv"), {"a"});
    journal.withdraw(QStringLiteral("январь.csv"), writtenAt, QStringLiteral("кассир"));
    // The two refusals are kept apart: a name the journal does not have, and one whose package is
    // already withdrawn. The full text is compared because it is what the user reads.
    const struct {
        QString fileName;
        JournalError::Kind kind;
        QString message;
    } cases[] = {
        {u"март.csv"_qs, JournalError::Kind::UnknownPackage,
         u"В журнале выгрузок «"_qs + QDir::toNativeSeparators(journalPath) + u"» нет пакета «март.csv»"_qs},
        {u"январь.csv"_qs, JournalError::Kind::AlreadyWithdrawn,
         u"Пакет «январь.csv» уже отозван в журнале выгрузок «"_qs + QDir::toNativeSeparators(journalPath) +
             u"»"_qs},
    };
    for (const auto& refused : cases) {
        try {
            journal.withdraw(refused.fileName, writtenAt, QStringLiteral("кассир"));
            // Reached only when withdraw() does not throw; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << "withdrew " << refused.fileName.toStdString();
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), refused.kind);
            EXPECT_EQ(error.message(), refused.message);
        }
    }
}

// Both start on a folder without a journal, make it at once and write to it at once.
TEST_F(JournalTest, TwoInstancesWritingAtOnceBothLand) {
    // The package files are made here: the threads only write to the journal.
    std::vector<PackageEntry> first;
    std::vector<PackageEntry> second;
    for (int i = 0; i < 15; ++i) {
        first.push_back(package(u"первый "_qs + QString::number(i)));
        second.push_back(package(u"второй "_qs + QString::number(i)));
    }
    // Each thread opens its own journal, so no connection is shared between them. An exception
    // leaving this function would end the whole test program, so a timeout while waiting for the
    // other writer shows as a crash, not as a failed check.
    const auto writer = [&](const std::vector<PackageEntry>& entries) {
        ExportJournal journal = ExportJournal::open(journalPath);
        for (const PackageEntry& entry : entries)
            journal.makeFinal(journal.addPending(entry, records({"a", "b"})));
    };
    // std::thread copies its arguments unless given a reference. The vectors outlive both threads
    // because of the joins below.
    std::thread firstWriter(writer, std::cref(first));
    std::thread secondWriter(writer, std::cref(second));
    firstWriter.join();
    secondWriter.join();
    const std::vector<PackageEntry> landed = ExportJournal::open(journalPath).packages();
    // Fifteen from each writer, 30 in all. They all send the same keys a and b, which does not
    // keep an entry from being added.
    EXPECT_EQ(landed.size(), first.size() + second.size());
    for (const PackageEntry& entry : landed)
        EXPECT_EQ(entry.state, PackageState::Final) << entry.fileName.toStdString();
}

// Another instance holds the file for writing past the busy timeout.
TEST_F(JournalTest, LockedJournalRefusesToWriteAfterItsTimeout) {
    ExportJournal journal = ExportJournal::open(journalPath, 200ms);
    // Opened without a wait of its own. It works beneath ExportJournal so that it can keep a
    // transaction open.
    const journal::Connection holder(journalPath, false, 0ms);
    // With a write-ahead log this shuts out other writers but not readers, so addPending fails
    // while the lookup below still answers.
    holder.execute("BEGIN EXCLUSIVE");
    try {
        journal.addPending(package(QStringLiteral("пакет.csv")), records({"a"}));
        ADD_FAILURE() << "wrote past a lock";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::Busy);
        EXPECT_EQ(error.message(), u"Журнал выгрузок «"_qs + QDir::toNativeSeparators(journalPath) +
                                       u"» занят другой копией программы: повторите действие позже"_qs);
    }
    // The refused write also left nothing behind: a is not counted as sent.
    EXPECT_TRUE(sentIn(journal, {"a"}) == std::vector<QString>{u"-"_qs}); // readers go on meanwhile
    holder.execute("ROLLBACK");
    // The same journal object writes again once the lock is gone. An exception here fails the
    // test.
    journal.addPending(package(QStringLiteral("пакет.csv")), records({"a"}));
}

// Files the journal must not take: each is refused with its reason and left byte for byte.
TEST_F(JournalTest, RefusesFilesItCannotTrustAndLeavesThemAlone) {
    {
        ExportJournal journal = ExportJournal::open(journalPath);
        std::vector<journal::SentRecord> many;
        // A key and a decision id take 16 bytes each, so 20000 records come to 640000 bytes. That
        // spreads the journal over many pages, and cutting it in half loses real contents.
        for (int i = 0; i < 20000; ++i)
            many.push_back({store::murmur3x64Hash128(QByteArray::number(i)), decision(i)});
        journal.addPending(package(QStringLiteral("пакет.csv")), journal::PackageRecords(many));
    }
    // Read after the block has closed the journal: SQLite then moves the write-ahead log into the
    // main file, and only that file is read here.
    const QByteArray sound = contentsOf(journalPath);
    ASSERT_GT(sound.size(), 100000);
    const QString otherPath = home.filePath(QStringLiteral("Чужая база.sqlite"));
    {
        // A sound SQLite file without the journal's tables, so it can be refused only for what it
        // contains.
        const journal::Connection other(otherPath, true, 0ms);
        other.execute("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    }
    QByteArray newer = sound;
    newer[63] = 3; // user_version, the header's big-endian word at 60: one past this version

    // The cut file still has its intact header, so a look at the first bytes alone would accept
    // it. A newer version has a kind of its own because the file is not broken, merely unknown to
    // this program.
    const struct {
        const char* why;
        QByteArray bytes;
        JournalError::Kind kind;
    } cases[] = {
        {"garbage", QByteArray(8192, '\x5a'), JournalError::Kind::Damaged},
        {"a journal cut short", sound.left(sound.size() / 2), JournalError::Kind::Damaged},
        {"another program's database", contentsOf(otherPath), JournalError::Kind::Damaged},
        {"a journal of a newer version", newer, JournalError::Kind::NewerSchema},
    };
    for (const auto& refused : cases) {
        writeFile(journalPath, refused.bytes);
        try {
            // The refusal must come from opening itself, before any entry is read or written.
            ExportJournal::open(journalPath);
            ADD_FAILURE() << refused.why << ": opened";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), refused.kind) << refused.why;
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(journalPath))) << refused.why;
            EXPECT_TRUE(error.message().contains(u"переместите файл в другую папку"_qs)) << refused.why;
        }
        // Nothing may be repaired, upgraded or emptied before the refusal, since the file may
        // belong to someone else.
        EXPECT_EQ(contentsOf(journalPath), refused.bytes) << refused.why;
        // A log left behind would be a trace next to a file that was to be left alone, and would
        // lie beside the bytes of the next case.
        EXPECT_FALSE(QFileInfo::exists(journalPath + u"-wal"_qs)) << refused.why;
    }
}

// SQLite's own limit on the pages of a file fails a write as a full disk does.
TEST_F(JournalTest, FullDiskIsNamedAsSuch) {
    // Makes the file with its tables and closes it at once.
    ExportJournal::open(journalPath);
    const journal::Connection connection(journalPath, false, 0ms);
    // The limit belongs to this connection and is not stored in the file, so it has to be set on
    // the one that writes. At 4096 bytes a page, eight pages are 32768 bytes, too few for the blob
    // of 100000.
    connection.execute("PRAGMA max_page_count = 8");
    try {
        connection.execute("CREATE TABLE filler (x); INSERT INTO filler VALUES (zeroblob(100000))");
        ADD_FAILURE() << "wrote past the limit";
    } catch (const JournalError& error) {
        // Only a Connection is in use here, so it is the one that turns SQLite's error into a
        // JournalError with its kind and text.
        EXPECT_EQ(error.kind(), JournalError::Kind::DiskFull);
        EXPECT_EQ(error.message(), u"Нет места на диске для журнала выгрузок «"_qs +
                                       QDir::toNativeSeparators(journalPath) +
                                       u"»: освободите место и повторите действие"_qs);
    }
}

TEST_F(JournalTest, CannotOpenInAFolderThatIsNotThere) {
    // Only the last folder is missing; home exists. Opening makes a journal file but not the
    // folder for it.
    const QString missing = home.filePath(QStringLiteral("Нет такой папки/") + journal::journalFileName());
    try {
        ExportJournal::open(missing);
        ADD_FAILURE() << "opened";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::CannotOpen);
        EXPECT_EQ(error.message(), u"Не удаётся открыть журнал выгрузок «"_qs +
                                       QDir::toNativeSeparators(missing) +
                                       u"»: проверьте, что папка существует и доступна для записи"_qs);
    }
}

#ifdef Q_OS_WIN
// A program that holds the journal without sharing it (a virus scanner, a backup) is named as
// such, not taken for a missing folder.
TEST_F(JournalTest, AJournalAnotherProgramHoldsIsNamedAsInUse) {
    // The file has to exist and be closed again before it is held, or the test would meet a
    // missing file or its own connection.
    ExportJournal::open(journalPath);
    const FileHolder backup(journalPath, 5000ms);
    // Without the hold the opening below would succeed, and the test would blame the journal.
    ASSERT_TRUE(backup.held());
    try {
        ExportJournal::open(journalPath);
        ADD_FAILURE() << "opened";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::InUse);
        EXPECT_EQ(error.message(), u"Журнал выгрузок «"_qs + QDir::toNativeSeparators(journalPath) +
                                       u"» занят другой программой (например, антивирусом или программой "
                                       u"резервного копирования): закройте его там и повторите действие"_qs);
    }
}
#endif

// A page broken inside the file is found by the check though the journal still opens.
TEST_F(JournalTest, VerifyNamesBrokenPages) {
    {
        ExportJournal journal = ExportJournal::open(journalPath);
        std::vector<journal::SentRecord> many;
        for (int i = 0; i < 20000; ++i)
            many.push_back({store::murmur3x64Hash128(QByteArray::number(i)), decision(i)});
        journal.addPending(package(QStringLiteral("пакет.csv")), journal::PackageRecords(many));
        // Shows that the journal was sound before the damage, so the fault found at the end comes
        // from the overwritten page.
        EXPECT_TRUE(journal.verify().isEmpty());
    }
    QByteArray broken = contentsOf(journalPath);
    // The file's header names its page size at offset 16, big-endian.
    const qsizetype pageSize = (static_cast<uchar>(broken[16]) << 8) | static_cast<uchar>(broken[17]);
    // 512 is the smallest page SQLite allows, and the check also keeps zero out of the division
    // below. Bytes 0x10 0x00 give 4096. A page of 65536 is written as 1 in the header and would
    // stop the test here.
    ASSERT_GE(pageSize, 512);
    // Whole pages, halved and counted from zero: 700416 bytes at 4096 are 171 pages, so page 85 at
    // offset 348160 is hit. That is far from the first page, whose loss would already prevent
    // opening.
    const qsizetype middlePage = broken.size() / pageSize / 2;
    // Replaces exactly one page with the same number of bytes, so the file keeps its length and
    // later pages stay at their offsets.
    broken.replace(middlePage * pageSize, pageSize, QByteArray(pageSize, '\xff'));
    writeFile(journalPath, broken);
    // open() must not throw here: the damage is left for verify() to find.
    EXPECT_FALSE(ExportJournal::open(journalPath).verify().isEmpty());
}

} // namespace
