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

QString exportFolder(const QString& mainDir, bool mainDirWritable) {
    const QString exports = QStringLiteral("Выгрузки данных");
    if (mainDirWritable)
        return mainDir + exports + QDir::separator();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return withSeparator(documents + QStringLiteral("/Тарволин/") + exports);
}

} // namespace

ProgramFolder::ProgramFolder(const QString& programDir)
    : mainDir(withSeparator(programDir)),
      organisationsWorkbook(mainDir + QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx")),
      measuresWorkbook(mainDir + QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx")),
      regionalTemplate(mainDir + QStringLiteral("Шаб_5мер.xlsx")), mainDirWritable(takesNewFiles(mainDir)),
      exportDir(exportFolder(mainDir, mainDirWritable)) {}

} // namespace session
