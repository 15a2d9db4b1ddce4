// tarvolin-cli in a program folder that takes no new files, as under Program Files: it says so
// at start, reads the references beside itself all the same, and writes both exports into the
// user's documents. The folder is made read-only by a bind mount in a user and mount namespace
// of its own (unshare), so the test needs no rights beyond the system's permission for such
// namespaces (root would write through mere permission bits); where they are not allowed the
// test is skipped.

#include "cli/CliTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Makes $1 read-only by binding it over itself, then runs tarvolin-cli ($3) with the program
// folder $1, the home folder $2 and the remaining arguments as steps.
const QString readOnlyScript = uR"(set -e
program="$1" home="$2" cli="$3"
shift 3
mount --bind "$program" "$program"
mount -o remount,bind,ro "$program"
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
exec "$cli" --home "$program" "$@"
)"_qs;

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(folder.size() + 1));
    files.sort();
    return files;
}

TEST(ReadOnlyProgramFolder, ExportsGoToTheDocumentsAndTheLogSaysSo) {
    CliHome program;
    QTemporaryDir home;
    QProcess probe;
    probe.start(u"unshare"_qs, {u"-rm"_qs, u"mount"_qs, u"--bind"_qs, program.path(), program.path()});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "a folder cannot be bound read-only in a user namespace here (unshare -rm mount): "
                     << probe.errorString().toStdString() << ' '
                     << probe.readAllStandardError().toStdString();
    program.copySampleReferences();
    program.copyExample(u"Шаб_5мер.xlsx"_qs);
    program.copyExample(u"egisso_sample.csv"_qs);
    const QStringList before = filesBelow(program.path());

    QProcess shell;
    shell.start(u"unshare"_qs,
                QStringList{u"-rm"_qs, u"sh"_qs, u"-c"_qs, readOnlyScript, u"sh"_qs, program.path(),
                            home.path(), QStringLiteral(TARVOLIN_CLI), u"convert"_qs,
                            program.filePath(u"egisso_sample.csv"_qs), u"--supplier"_qs, u"2900101"_qs,
                            u"export-regional"_qs, u"--region"_qs, u"29"_qs, u"--sum"_qs, u"1"_qs});
    ASSERT_TRUE(shell.waitForFinished(60000));
    const QString log = QString::fromUtf8(shell.readAllStandardOutput());
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString() << log.toStdString();

    const QString exportDir = home.path() + u"/Documents/Тарволин/Выгрузки данных/"_qs;
    const QStringList lines = log.split(u'\n');
    EXPECT_TRUE(lines.contains(u"Папка приложения закрыта для записи: экспортируемые файлы будут выгружаться "
                               u"в папку документов пользователя "_qs +
                               exportDir))
        << log.toStdString();
    EXPECT_TRUE(
        lines.contains(u"Путь к справочнику мер: "_qs + program.filePath(u"Спр_МерыЕгиссоЕЦП.xlsx"_qs)));
    EXPECT_TRUE(lines.contains(u"Путь куда будут выгружаться экспортируемые файлы: "_qs + exportDir));

    // The package and the regional workbooks, completed from the references beside the program.
    const QStringList written = filesBelow(QDir(exportDir).path());
    ASSERT_FALSE(written.isEmpty()) << log.toStdString();
    const QStringList packages = written.filter(QRegularExpression(u"^[^/]+\\.csv$"_qs));
    ASSERT_EQ(packages.size(), 1) << written.join(u' ').toStdString();
    EXPECT_TRUE(lines.contains(u"Файл выгрузки: "_qs + exportDir + packages.first()));
    EXPECT_GT(written.filter(u".xlsx"_qs).size(), 0) << written.join(u' ').toStdString();
    EXPECT_EQ(filesBelow(program.path()), before);
}

} // namespace
