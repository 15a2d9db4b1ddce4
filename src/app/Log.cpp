/*
 * Writes the run's log and derives the start paths from programDir, which must be set beforehand.
 * Errors and headings go through log(), which stores a line before emitting it, so a directly
 * connected receiver already finds it in logLines.
 */
#include "app/TF_function.h"
#include "app/VisibleText.h"

#include <QDir>

namespace {
const QString ruleLine = QString(114, u'-');
}

// A line may carry text from outside (a file, a server, the command line): it is shown, never
// obeyed, and stays one line.
void TF_function::log(const QString& str) {
    const QString line = visibleText(str);
    logLines.append(line);
    emit logLineAdded(line);
}

void TF_function::logError(const QString& str) {
    ++reportedErrors;
    log(str);
}

void TF_function::logCap(const QString& str) {
    log(QString());
    log(ruleLine);
    log(str);
    log(ruleLine);
}

void TF_function::setStartParamApp() {
    // An empty programDir resolves to the current working directory.
    data.mainDir = QDir::toNativeSeparators(QDir(programDir).absolutePath());
    if (!data.mainDir.endsWith(QDir::separator()))
        data.mainDir += QDir::separator();
    data.sprOrgDir = data.mainDir + QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx");
    data.sprMeraDir = data.mainDir + QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx");
    data.exportDir = data.mainDir + QStringLiteral("Выгрузки данных") + QDir::separator();

    logCap(QStringLiteral("Определение стартовых параметров"));
    log(QStringLiteral("Папка приложения: ") + data.mainDir);
    log(QStringLiteral("Путь к справочнику организаций: ") + data.sprOrgDir);
    log(QStringLiteral("Путь к справочнику мер: ") + data.sprMeraDir);
    log(QStringLiteral("Путь куда будут выгружаться экспортируемые файлы: ") + data.exportDir);
}
