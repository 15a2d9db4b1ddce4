/*
 * Installs the first Russian qtbase catalogue that loads from the listed folders; the application
 * is the translator's parent, which keeps it alive after the return.
 */
#include "gui/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace gui {

QString installQtTranslations(QCoreApplication& app) {
    const QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_ru"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator->filePath();
        }
        // Not installed, so it would otherwise stay with the application until exit.
        delete translator;
    }
    return QString();
}

} // namespace gui
