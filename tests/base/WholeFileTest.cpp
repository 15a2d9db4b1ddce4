// Files written whole or not at all, and never over another file.

#include "base/WholeFile.h"
#include "base/Log.h"
#include "support/FileHolder.h"
#include "support/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class WholeFile : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }
    // Every entry of the folder, hidden ones too, by name.
    QStringList entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QByteArray bytes(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    void put(const QString& name, const QByteArray& content) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    static base::WriteResult write(const QString& target, base::Naming naming, const QByteArray& content) {
        return base::writeWholeFile(target, naming,
                                    [&content](QFileDevice& file) { return base::writeAll(file, content); });
    }

    QTemporaryDir folder;
};

TEST_F(WholeFile, ATakenNameGetsTheNextNumberAndTheOwnerKeepsItsContent) {
    put(u"пакет.csv"_qs, "первый");
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"пакет_2.csv"_qs)); // a folder takes a name too

    const base::WriteResult third = write(path(u"пакет.csv"_qs), base::Naming::Unused, "третий");
    const base::WriteResult fourth = write(path(u"пакет.csv"_qs), base::Naming::Unused, "четвёртый");
    const base::WriteResult plain = write(path(u"без_расширения"_qs), base::Naming::Unused, "x");

    EXPECT_EQ(third.path, path(u"пакет_3.csv"_qs));
    EXPECT_EQ(fourth.path, path(u"пакет_4.csv"_qs));
    EXPECT_EQ(plain.path, path(u"без_расширения"_qs));
    EXPECT_TRUE(third.error.isEmpty() && fourth.error.isEmpty()) << third.error.toStdString();
    // The new files get the permissions any new file gets, not those of a private temporary.
    EXPECT_EQ(QFileInfo(third.path).permissions(), QFileInfo(path(u"пакет.csv"_qs)).permissions());
    EXPECT_EQ(bytes(u"пакет.csv"_qs), "первый");
    EXPECT_EQ(bytes(u"пакет_3.csv"_qs), "третий");
    EXPECT_EQ(bytes(u"пакет_4.csv"_qs), "четвёртый");
    EXPECT_EQ(entries(), (QStringList{u"без_расширения"_qs, u"пакет.csv"_qs, u"пакет_2.csv"_qs,
                                      u"пакет_3.csv"_qs, u"пакет_4.csv"_qs}));
}

// Threads claim names through the file system exactly as processes do.
TEST_F(WholeFile, WritersOfTheSameNameAtOnceEachKeepTheirOwnFile) {
    constexpr int writers = 8;
    std::vector<base::WriteResult> results(writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i)
        threads.emplace_back([&, i] {
            results[i] = write(path(u"выгрузка.csv"_qs), base::Naming::Unused, QByteArray::number(i));
        });
    for (std::thread& thread : threads)
        thread.join();

    QStringList names;
    for (int i = 0; i < writers; ++i) {
        EXPECT_TRUE(results[i].error.isEmpty()) << results[i].error.toStdString();
        EXPECT_EQ(bytes(QFileInfo(results[i].path).fileName()), QByteArray::number(i));
        names.append(QFileInfo(results[i].path).fileName());
    }
    names.sort();
    EXPECT_EQ(entries(), names);
    EXPECT_EQ(names.size(), writers);
    EXPECT_EQ(names.removeDuplicates(), 0);
}

// Whoever keeps account of the files hears each name before the file takes it, while the name
// is still free, and can stop the write there.
TEST_F(WholeFile, TheNameIsHeardBeforeTheFileTakesItAndARefusalLeavesNothing) {
    put(u"пакет.csv"_qs, "первый");
    QStringList heard;
    const auto note = [&](const QString& name) {
        heard.append(QFileInfo(name).fileName() + (QFileInfo::exists(name) ? u" (занято)"_qs : QString()));
        return QString();
    };
    const auto content = [](QFileDevice& file) { return base::writeAll(file, "второй"); };
    const base::WriteResult written =
        base::writeWholeFile(path(u"пакет.csv"_qs), base::Naming::Unused, content, note);
    EXPECT_EQ(written.path, path(u"пакет_2.csv"_qs));
    EXPECT_EQ(heard, (QStringList{u"пакет.csv (занято)"_qs, u"пакет_2.csv"_qs}));

    const base::WriteResult refused =
        base::writeWholeFile(path(u"пакет.csv"_qs), base::Naming::Unused, content,
                             [](const QString&) { return u"журнал занят"_qs; });
    EXPECT_EQ(refused.error, u"журнал занят"_qs);
    EXPECT_TRUE(refused.path.isEmpty());
    EXPECT_EQ(entries(), (QStringList{u"пакет.csv"_qs, u"пакет_2.csv"_qs}));

    // A write that fails or stops half-way is never named, and its temporary file goes (on
    // Windows only once it is closed).
    heard.clear();
    const auto failing = [](QFileDevice& file) { return base::writeAll(file, "обрыв") && false; };
    EXPECT_FALSE(
        base::writeWholeFile(path(u"пакет.csv"_qs), base::Naming::Unused, failing, note).error.isEmpty());
    const auto stopping = [](QFileDevice& file) -> bool {
        base::writeAll(file, "отмена");
        throw std::runtime_error("отменено");
    };
    EXPECT_THROW(base::writeWholeFile(path(u"пакет.csv"_qs), base::Naming::Unused, stopping, note),
                 std::runtime_error);
    EXPECT_EQ(heard, QStringList());
    EXPECT_EQ(entries(), (QStringList{u"пакет.csv"_qs, u"пакет_2.csv"_qs}));
}

TEST_F(WholeFile, ANamedTargetIsReplacedOnlyByACompleteFile) {
    put(u"dump.csv"_qs, "old");
    EXPECT_EQ(write(path(u"dump.csv"_qs), base::Naming::Exact, "new").path, path(u"dump.csv"_qs));
    EXPECT_EQ(bytes(u"dump.csv"_qs), "new");

    const base::WriteResult failed =
        base::writeWholeFileAt(path(u"dump.csv"_qs), base::Naming::Exact, [](const QString& temporaryPath) {
            QFile(temporaryPath).open(QIODevice::WriteOnly);
            return u"сбой"_qs;
        });
    EXPECT_EQ(failed.error, u"сбой"_qs);
    EXPECT_TRUE(failed.path.isEmpty());
    EXPECT_EQ(bytes(u"dump.csv"_qs), "new");
    EXPECT_EQ(entries(), QStringList{u"dump.csv"_qs});
}

TEST_F(WholeFile, FailuresGiveTheSystemsReasonAndLeaveNothing) {
    const QString tooLong(300, u'Ж'); // longer than a name may be, in bytes and in UTF-16 units
    const base::WriteResult longName = write(path(tooLong + u".csv"_qs), base::Naming::Unused, "x");
    EXPECT_WITH_SYSTEM_REASONS(longName.error, systemReason(u"File name too long"_qs));
    const base::WriteResult noFolder = write(path(u"нет/x.csv"_qs), base::Naming::Unused, "x");
    EXPECT_WITH_SYSTEM_REASONS(noFolder.error, systemReason(u"No such file or directory"_qs));
    EXPECT_EQ(entries(), QStringList());

    EXPECT_EQ(base::makeFolder(path(u"а/б/в/"_qs)), QString());
    EXPECT_EQ(base::makeFolder(path(u"а/б/в"_qs)), QString()); // already there
    EXPECT_WITH_SYSTEM_REASONS(base::makeFolder(path(tooLong)), systemReason(u"File name too long"_qs));
    // A file where the folder or one of its parents should be is named.
    put(u"файл"_qs, "x");
    const QString inTheWay = u"на месте папки стоит файл "_qs + QDir::toNativeSeparators(path(u"файл"_qs));
    EXPECT_EQ(base::makeFolder(path(u"файл/папка"_qs)), inTheWay);
    EXPECT_EQ(base::makeFolder(path(u"файл"_qs)), inTheWay);
    EXPECT_EQ(base::makeFolder(path(u"файл/"_qs)), inTheWay);
}

// What is being built is hidden, in Explorer as in a Unix listing, and what took its name is not.
TEST_F(WholeFile, TemporaryFilesAndFoldersAreHiddenAndWhatTakesItsNameIsNot) {
    put(u"выгрузка.csv"_qs, "старая");
    for (const base::Naming naming : {base::Naming::Unused, base::Naming::Exact}) {
        bool hiddenWhileWritten = false;
        const base::WriteResult written =
            base::writeWholeFileAt(path(u"выгрузка.csv"_qs), naming, [&](const QString& temporaryPath) {
                hiddenWhileWritten = QFileInfo(temporaryPath).isHidden();
                return QString();
            });
        ASSERT_EQ(written.error, QString());
        EXPECT_TRUE(hiddenWhileWritten);
        EXPECT_FALSE(QFileInfo(written.path).isHidden()) << written.path.toStdString();
    }

    base::TemporaryFolder building(folder.path());
    ASSERT_EQ(building.error(), QString());
    EXPECT_TRUE(QFileInfo(building.path()).isHidden());
    const base::WriteResult placed = building.moveToUnusedName(path(u"Регион"_qs));
    ASSERT_EQ(placed.error, QString());
    EXPECT_FALSE(QFileInfo(placed.path).isHidden());
}

#ifdef Q_OS_WIN
const QString heldByAnotherProgram = u"файл занят другой программой (например, антивирусом или табличным "
                                     u"редактором): закройте его там или повторите действие позже"_qs;

// Fills the temporary file and, when `holdFor` is given, has another program hold it from then on.
base::WriteResult writeAndHold(const QString& target, base::Naming naming, std::optional<FileHolder>& holder,
                               std::optional<std::chrono::milliseconds> holdFor) {
    return base::writeWholeFileAt(target, naming, [&](const QString& temporaryPath) {
        QFile file(temporaryPath);
        if (!file.open(QIODevice::WriteOnly) || file.write("новая") != 10)
            return file.errorString();
        file.close();
        if (holdFor)
            holder.emplace(temporaryPath, *holdFor);
        return QString();
    });
}

// A virus scanner opens a new file without sharing it for a moment, just as it is to be named:
// the rename waits for it.
TEST_F(WholeFile, AFileAnotherProgramHoldsForAMomentStillTakesItsName) {
    std::optional<FileHolder> scanner;
    const base::WriteResult written =
        writeAndHold(path(u"пакет.csv"_qs), base::Naming::Unused, scanner, 1500ms);
    ASSERT_TRUE(scanner && scanner->held());
    EXPECT_EQ(written.error, QString());
    EXPECT_EQ(written.path, path(u"пакет.csv"_qs));
    EXPECT_EQ(bytes(u"пакет.csv"_qs), "новая");
    EXPECT_EQ(entries(), QStringList{u"пакет.csv"_qs});
}

// A hold past the wait fails the write, names the other program and changes nothing: the
// temporary file goes once it is let go, the file at the name keeps its content.
TEST_F(WholeFile, AFileHeldPastTheWaitFailsNamingTheOtherProgram) {
    put(u"выгрузка.csv"_qs, "старая");
    const struct {
        const char* what;
        base::Naming naming;
        bool holdTheTarget;
    } cases[] = {
        {"a new file a scanner keeps reading", base::Naming::Unused, false},
        {"a named file open in a spreadsheet", base::Naming::Exact, true},
    };
    for (const auto& held : cases) {
        std::optional<FileHolder> holder;
        base::WriteResult written;
        if (held.holdTheTarget) {
            holder.emplace(path(u"выгрузка.csv"_qs), 7500ms);
            written = writeAndHold(path(u"выгрузка.csv"_qs), held.naming, holder, std::nullopt);
        } else {
            written = writeAndHold(path(u"выгрузка.csv"_qs), held.naming, holder, 7500ms);
        }
        EXPECT_EQ(written.error, heldByAnotherProgram) << held.what;
        EXPECT_EQ(written.path, QString()) << held.what;
        holder.reset();
        EXPECT_EQ(entries(), QStringList{u"выгрузка.csv"_qs}) << held.what;
        EXPECT_EQ(bytes(u"выгрузка.csv"_qs), "старая") << held.what;
    }
}
#endif

} // namespace

namespace {

// A writer killed mid-way leaves its hidden temporary files; the next writer into the folder
// removes them, but never one a live writer still holds, nor anything else.
TEST_F(WholeFile, AbandonedTemporaryFilesAreRemovedButNotThoseOfALiveWriter) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "only Unix tells a live writer's temporary file by its lock";
#endif
    put(u".~k1lled.tmp"_qs, "половина пакета");
    put(u".~k1lled.tmp.Xy12Ab"_qs, "книга"); // the workbook library's own, beside ours
    put(u".~0.tmp"_qs, QByteArray());
    for (const QString& other : {u".~заметки.txt"_qs, u"отчёт.tmp"_qs, u".~x.tmpfile"_qs})
        put(other, "чужое");
    base::Log log;
    QStringList duringTheWrite;
    const base::WriteResult written =
        base::writeWholeFile(path(u"пакет.csv"_qs), base::Naming::Unused, [&](QFileDevice& file) {
            base::removeAbandonedTemporaryFiles(folder.path(), log);
            duringTheWrite = entries();
            return base::writeAll(file, "целый");
        });

    ASSERT_EQ(written.error, QString());
    EXPECT_EQ(log.lines(), QStringList{u"Удалены временные файлы, оставшиеся от прерванных записей: 3"_qs});
    // The live writer's own temporary file stays beside the others' files.
    EXPECT_EQ(duringTheWrite.size(), 4);
    EXPECT_EQ(duringTheWrite.filter(QRegularExpression(u"^\\.~[0-9a-z]+\\.tmp$"_qs)).size(), 1);
    EXPECT_EQ(entries(),
              (QStringList{u".~x.tmpfile"_qs, u".~заметки.txt"_qs, u"отчёт.tmp"_qs, u"пакет.csv"_qs}));
    EXPECT_EQ(bytes(u"пакет.csv"_qs), "целый");

    base::removeAbandonedTemporaryFiles(folder.path(), log); // nothing left to remove: no line
    EXPECT_EQ(log.lines().size(), 1);
}

#ifdef Q_OS_UNIX
// A run killed while it built its folder leaves the folder; the next writer removes it with all
// in it, links in it removed and never followed, but leaves a live run's folder, and a link
// bearing such a name, which none of ours is, alone. (On Windows nothing keeps a live run's
// folder from being emptied, so folders are left there.)
TEST_F(WholeFile, AnAbandonedTemporaryFolderIsRemovedButNotThatOfALiveRun) {
    const QTemporaryDir outside;
    {
        QFile theirs(outside.filePath(u"чужой.txt"_qs));
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly) && theirs.write("чужое") == 10);
    }
    ASSERT_TRUE(QDir().mkpath(path(u".~d1ed.tmp/Орг"_qs)));
    put(u".~d1ed.tmp/Орг/книга.xlsx"_qs, "книга");
    put(u".~d1ed.tmp/Орг/.~w.tmp"_qs, "полкниги");
    ASSERT_TRUE(QFile::link(outside.path(), path(u".~d1ed.tmp/Орг/наружу"_qs)));
    ASSERT_TRUE(QFile::link(outside.path(), path(u".~l1nk.tmp"_qs)));
    base::Log log;
    {
        const base::TemporaryFolder live(folder.path());
        ASSERT_EQ(live.error(), QString());
        const QString liveName = QFileInfo(live.path()).fileName();
        put(liveName + u"/книга.xlsx"_qs, "живая");
        base::removeAbandonedTemporaryFiles(folder.path(), log);

        QStringList expected{u".~l1nk.tmp"_qs, liveName};
        expected.sort();
        EXPECT_EQ(entries(), expected);
        EXPECT_EQ(bytes(liveName + u"/книга.xlsx"_qs), "живая");
    }
    EXPECT_EQ(log.lines(), QStringList{u"Удалены временные файлы, оставшиеся от прерванных записей: 1"_qs});
    // The live run ended without taking its name: its folder went with it.
    EXPECT_EQ(entries(), QStringList{u".~l1nk.tmp"_qs});
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{u"чужой.txt"_qs});
}
#endif

} // namespace
