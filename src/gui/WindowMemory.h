#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace gui {

// What the window keeps between runs: the operator's export values, the last folder of each file
// dialog, the window's place and the files imported last. They lie in an INI file in the user's
// profile (Тарволин/Тарволин.ini in the profile's settings folder: ~/.config on Linux, %APPDATA%
// on Windows). A value that no longer fits (a folder or file that is gone, a choice out of range,
// a region code that is not two digits) reads as absent, so the window falls back to its default.
class WindowMemory {
public:
    static constexpr int recentFileCount = 5;

    WindowMemory();

    QString supplierCode() const;
    void setSupplierCode(const QString& code);
    // Two digits, or empty.
    QString regionCode() const;
    void setRegionCode(const QString& code);
    // The regional sum choice, from 1; 0 when none fits.
    int sumChoice() const;
    void setSumChoice(int choice);
    // The folder the dialog named `dialogName` last picked a file in, when it is still there.
    QString lastFolder(const QString& dialogName) const;
    void setLastFolder(const QString& dialogName, const QString& folder);
    QByteArray geometry() const;
    void setGeometry(const QByteArray& geometry);

    // The files imported last, newest first, those that are gone left out for good.
    QStringList recentFiles();
    // Puts the file first, once, and writes the list to the disk at once: a program killed right
    // after an import still knows the file at its next start.
    void addRecentFile(const QString& path);

private:
    QSettings settings_;
};

} // namespace gui
