/*
 * Hands a path to the desktop and gathers a failure into one text, so that a missing path and a
 * refused opening end in the same box.
 */
#include "gui/DesktopOpening.h"

#include "config/ProgramConstants.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace gui {

void openWithDesktop(const QString& path, QWidget* parent) {
    const QString shown = QDir::toNativeSeparators(path);
    QString problem;
    // Tested first, so that a path that is gone gets its own message instead of the one about a
    // missing program.
    if (!QFileInfo::exists(path))
        problem = QStringLiteral("Файл или папка не найдены: ") + shown;
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(path))))
        problem = QStringLiteral("Не удалось открыть ") + shown +
                  QStringLiteral(": в системе нет программы, которая его открывает");
    if (problem.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, appName.toString(), problem, QMessageBox::Ok, parent);
    // Shown literally, even if the path holds characters that read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace gui
