#include "session/ProgramFolder.h"

#include <QDir>

namespace {

QString withSeparator(const QString& folder) {
    const QString native = QDir::toNativeSeparators(QDir(folder).absolutePath());
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

} // namespace

ProgramFolder::ProgramFolder(const QString& programDir)
    : mainDir(withSeparator(programDir)),
      organisationsWorkbook(mainDir + QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx")),
      measuresWorkbook(mainDir + QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx")),
      regionalTemplate(mainDir + QStringLiteral("Шаб_5мер.xlsx")),
      exportDir(mainDir + QStringLiteral("Выгрузки данных") + QDir::separator()) {}
