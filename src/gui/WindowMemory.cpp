/*
 * Keeps the window's values in one QSettings object, each under its own key. Setters store what
 * they are given; the region code, sum choice, folders and recent files are checked on reading,
 * since the INI file or the disk may have changed in between. Of the reading methods only
 * recentFiles also writes, storing its shortened list.
 */
#include "gui/WindowMemory.h"

#include "config/ProgramConstants.h"
#include "export/RegionalExport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace gui {

namespace {

// These keys name entries in files users already have; after a renaming the old value would read
// as absent.
const QString supplierCodeKey = QStringLiteral("export/supplierCode");
const QString regionCodeKey = QStringLiteral("export/regionCode");
const QString sumChoiceKey = QStringLiteral("export/sumChoice");
const QString geometryKey = QStringLiteral("window/geometry");
const QString recentFilesKey = QStringLiteral("import/recentFiles");

QString folderKey(const QString& dialogName) {
    return QStringLiteral("folders/") + dialogName;
}

} // namespace

WindowMemory::WindowMemory()
    : settings_(QSettings::IniFormat, QSettings::UserScope, appName.toString(), appName.toString()) {}

QString WindowMemory::supplierCode() const {
    return settings_.value(supplierCodeKey).toString();
}

void WindowMemory::setSupplierCode(const QString& code) {
    settings_.setValue(supplierCodeKey, code);
}

QString WindowMemory::regionCode() const {
    static const QRegularExpression twoDigits(QStringLiteral("^[0-9]{2}$"));
    const QString code = settings_.value(regionCodeKey).toString();
    // The code stays text, so "07" keeps its leading zero; "7" and "123" read as empty.
    return twoDigits.match(code).hasMatch() ? code : QString();
}

void WindowMemory::setRegionCode(const QString& code) {
    settings_.setValue(regionCodeKey, code);
}

int WindowMemory::sumChoice() const {
    bool isNumber = false;
    const int choice = settings_.value(sumChoiceKey).toInt(&isNumber);
    return isNumber && choice >= 1 && choice <= exports::regionalSumChoiceCount ? choice : 0;
}

void WindowMemory::setSumChoice(int choice) {
    settings_.setValue(sumChoiceKey, choice);
}

QString WindowMemory::lastFolder(const QString& dialogName) const {
    const QString folder = settings_.value(folderKey(dialogName)).toString();
    // Only the answer is empty when the folder is gone: the entry stays, and counts again once the
    // folder is back.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void WindowMemory::setLastFolder(const QString& dialogName, const QString& folder) {
    settings_.setValue(folderKey(dialogName), folder);
}

QByteArray WindowMemory::geometry() const {
    return settings_.value(geometryKey).toByteArray();
}

void WindowMemory::setGeometry(const QByteArray& geometry) {
    settings_.setValue(geometryKey, geometry);
}

QStringList WindowMemory::recentFiles() {
    const QStringList stored = settings_.value(recentFilesKey).toStringList();
    QStringList files;
    for (const QString& file : stored) {
        // The limit counts files kept, not entries looked at: of seven entries with the second
        // gone, the first and the third to sixth remain.
        if (files.size() < recentFileCount && QFileInfo(file).isFile())
            files.append(file);
    }
    if (files != stored)
        settings_.setValue(recentFilesKey, files);
    return files;
}

void WindowMemory::addRecentFile(const QString& path) {
    const QFileInfo added(path);
    QStringList files = recentFiles();
    // Compares files rather than spellings, and runs before the prepend, which it would otherwise
    // undo.
    files.removeIf([&added](const QString& file) { return QFileInfo(file) == added; });
    // An absolute path still finds the file when the next run starts in another folder.
    files.prepend(QDir::toNativeSeparators(added.absoluteFilePath()));
    settings_.setValue(recentFilesKey, files.mid(0, recentFileCount));
    settings_.sync();
}

} // namespace gui
