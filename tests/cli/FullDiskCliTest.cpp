// tarvolin-cli on a disk with a few kilobytes free: every step that cannot write says why,
// exits with an error and leaves no cut file. The disk is a small tmpfs mounted in a user and
// mount namespace of its own (unshare), so the test needs no rights beyond the system's
// permission for such namespaces; where they are not allowed the test is skipped.

#include "cli/CliTestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Mounts a tmpfs on $1, copies the files of $2 onto it, fills it up to $3 KB free, runs
// tarvolin-cli ($4) with the remaining arguments on it, and leaves in $5 the exit status, the
// log, the errors and a copy of everything the program wrote, for the test to look at once
// the mount has gone with the namespace.
const QString fullDiskScript = uR"(set -e
disk="$1" source="$2" free="$3" cli="$4" out="$5"
shift 5
mount -t tmpfs -o size=256k tmpfs "$disk"
cp -a "$source"/. "$disk"/
cat /dev/zero > "$disk/.filler" 2>/dev/null || true
truncate -s "-${free}K" "$disk/.filler"
set +e
"$cli" --home "$disk" "$@" > "$out/log" 2> "$out/errors"
echo $? > "$out/exit"
rm "$disk/.filler"
cp -a "$disk" "$out/written"
)"_qs;

struct FullDiskRun {
    int exitCode = -1;
    QString log;
    QString errors;
    QString written; // the copy of the disk after the run
};

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(work.path()).mkdir(u"disk"_qs) && QDir(work.path()).mkdir(u"source"_qs) &&
                    QDir(work.path()).mkdir(u"out"_qs));
        QProcess probe;
        probe.start(u"unshare"_qs, {u"-rm"_qs, u"mount"_qs, u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=64k"_qs,
                                    u"tmpfs"_qs, work.filePath(u"disk"_qs)});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            GTEST_SKIP() << "a small tmpfs cannot be mounted in a user namespace here (unshare -rm mount): "
                         << probe.errorString().toStdString() << ' '
                         << probe.readAllStandardError().toStdString();
        for (const QString& name : {u"Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs, u"Спр_МерыЕгиссоЕЦП.xlsx"_qs,
                                    u"Шаб_5мер.xlsx"_qs, u"egisso_sample.csv"_qs})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + name, source(name)));
    }

    QString source(const QString& name) const { return work.filePath(u"source/"_qs + name); }
    // A path on the small disk, as the program sees it.
    QString onDisk(const QString& name) const { return work.filePath(u"disk/"_qs + name); }

    // Imports the sample, completes and selects it, then runs `steps` with 8 KB free.
    FullDiskRun run(const QStringList& steps) const {
        const QString disk = work.filePath(u"disk"_qs);
        const QString out = work.filePath(u"out"_qs);
        QProcess shell;
        shell.start(u"unshare"_qs, QStringList{u"-rm"_qs, u"sh"_qs, u"-c"_qs, fullDiskScript, u"sh"_qs, disk,
                                               work.filePath(u"source"_qs), u"8"_qs,
                                               QStringLiteral(TARVOLIN_CLI), out, u"import-egisso"_qs,
                                               onDisk(u"egisso_sample.csv"_qs), u"enrich"_qs, u"select"_qs} +
                                       steps);
        EXPECT_TRUE(shell.waitForFinished(60000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        const auto text = [&out](const char* name) {
            QFile file(out + u'/' + QString::fromLatin1(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        return {text("exit").trimmed().toInt(), text("log"), text("errors"), out + u"/written"_qs};
    }

    QTemporaryDir work;
};

// Every file below `folder`, hidden ones too, relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(folder.size() + 1));
    return files;
}

const QString noSpace = u"No space left on device"_qs;

// The export journal lies on the same disk: the package, which could not be journalled, is
// refused before it is written, and the log names the journal.
TEST_F(FullDisk, ThePackageExportFailsWithTheReasonAndLeavesNoFile) {
    const FullDiskRun result = run({u"export"_qs, u"--supplier"_qs, u"2900101"_qs});

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_TRUE(result.log.contains(u"Обнаружены ошибки:  Нет места на диске для журнала выгрузок «"_qs +
                                    onDisk(u"Журнал выгрузок.sqlite"_qs) +
                                    u"»: освободите место и повторите действие"_qs))
        << result.log.toStdString();
    EXPECT_FALSE(result.log.contains(u"Файл выгрузки: "_qs));
    EXPECT_EQ(filesBelow(result.written + u"/Выгрузки данных"_qs), QStringList());
}

TEST_F(FullDisk, ADumpThatDoesNotFitLeavesTheOldFileAsItWas) {
    QFile old(source(u"dump.csv"_qs));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old dump\n") == 9);
    old.close();
    const FullDiskRun result = run({u"dump-storage"_qs, onDisk(u"dump.csv"_qs)});

    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.errors.contains(noSpace)) << result.errors.toStdString();
    QFile dump(result.written + u"/dump.csv"_qs);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump.readAll(), "old dump\n");
    for (const QString& name : filesBelow(result.written))
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
}

// The run folder appears whole or not at all: a run that fails leaves no folder, not even the
// export folder it made.
TEST_F(FullDisk, TheRegionalExportFailsWithTheReasonAndLeavesNoFolder) {
    const FullDiskRun result = run({u"export-regional"_qs, u"--region"_qs, u"29"_qs, u"--sum"_qs, u"1"_qs});

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_TRUE(result.log.contains(u"Не удалось записать книгу «"_qs) && result.log.contains(noSpace))
        << result.log.toStdString();
    EXPECT_FALSE(result.log.contains(u"выгрузки: "_qs)) << result.log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(result.written + u"/Выгрузки данных"_qs))
        << filesBelow(result.written).join(u' ').toStdString();
}

// Standard output on a full device: a dump that cannot be written there is no dump.
TEST(FullOutput, ADumpToAFullDeviceFailsTheStepWithTheReason) {
    if (!QFileInfo::exists(u"/dev/full"_qs))
        GTEST_SKIP() << "no /dev/full";
    CliHome home;
    home.copySampleReferences();
    home.copyExample(u"egisso_sample.csv"_qs);
    for (const QString& step : {u"dump-storage"_qs, u"dump-selection"_qs}) {
        SCOPED_TRACE(step.toStdString());
        QProcess cli;
        cli.setStandardOutputFile(u"/dev/full"_qs);
        cli.start(QStringLiteral(TARVOLIN_CLI),
                  {u"--home"_qs, home.path(), u"import-egisso"_qs, home.filePath(u"egisso_sample.csv"_qs),
                   u"select"_qs, step, u"-"_qs, u"clear"_qs});
        ASSERT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitCode(), 3);
        // The log goes to standard error too, the data having standard output to themselves.
        EXPECT_TRUE(
            QString::fromUtf8(cli.readAllStandardError())
                .endsWith(u"\nНе удалось записать таблицу в стандартный вывод: "_qs + noSpace + u'\n'));
    }
}

} // namespace
