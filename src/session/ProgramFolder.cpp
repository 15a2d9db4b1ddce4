#include "session/ProgramFolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace session {

namespace {

QString withSeparator(const QString& folder) {
    const QString native = QDir::toNativeSeparators(QDir(folder).absolutePath());
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

// Making a file is the one sure test: permission bits, access lists and read-only disks all
// answer it. A folder that does not exist yet counts as writable, since the export makes it.
bool takesNewFiles(const QString& folder) {
    if (!QDir(folder).exists())
        return true;
    QTemporaryFile probe(folder + QStringLiteral("запись-XXXXXX.tmp"));
    return probe.open();
}

// The writable place of the run: the program folder, or the program's folder among the user's
// documents when the program folder takes no new file.
QString writableFolder(const QString& mainDir, bool mainDirWritable) {
    if (mainDirWritable)
        return mainDir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return withSeparator(documents + QStringLiteral("/Тарволин"));
}

} // namespace

ProgramFolder::ProgramFolder(const QString& programDir)
    : mainDir(withSeparator(programDir)),
      organisationsWorkbook(mainDir + QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx")),
      measuresWorkbook(mainDir + QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx")),
      regionalTemplate(mainDir + QStringLiteral("Шаб_5мер.xlsx")), mainDirWritable(takesNewFiles(mainDir)),
      exportDir(writableFolder(mainDir, mainDirWritable) + QStringLiteral("Выгрузки данных") + QDir::separator()),
      journalFile(writableFolder(mainDir, mainDirWritable) + QStringLiteral("Журнал выгрузок.sqlite")) {}

} // namespace session
