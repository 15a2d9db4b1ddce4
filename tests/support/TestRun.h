#pragma once

// The one fixture of the subsystem tests: a program folder of its own, a log, the run's tables
// and time and chance pinned, so that tests compare whole lines and whole files.

#include "base/Log.h"
#include "base/Progress.h"
#include "base/TimeAndChance.h"
#include "store/RecordTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The n-th identifier handed out by the pinned chance.
inline QString pinnedUuid(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'));
}

struct TestRun {
    QTemporaryDir home;
    base::Log log;
    base::Progress progress;
    store::References references;
    store::RecordTable storage;
    store::RecordTable selection;
    int uuidCount = 0;
    int drawCount = 0;
    base::TimeAndChance chance{
        [] { return QDateTime(QDate(2026, 12, 15), QTime(13, 5, 9)); },
        [this] { return QUuid::fromString(pinnedUuid(++uuidCount)); },
        // Draws 1, 2, 3, ...: a decision number shows the order and width of its draws.
        [this](int bound) { return ++drawCount % bound; },
    };

    QString path(const QString& name) const { return home.filePath(name); }
    // The export folder below the program folder, ending with the separator.
    QString exportDir() const {
        return QDir::toNativeSeparators(home.path() + QStringLiteral("/Выгрузки данных/"));
    }
    // The files written into the export folder so far, by name.
    QStringList exportedFiles() const { return QDir(exportDir()).entryList(QDir::Files, QDir::Name); }
    QByteArray exportedBytes(const QString& name) const {
        QFile file(exportDir() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Puts a sample file of examples/ (a reference workbook, the template) into the program folder.
    void copyExample(const QString& name) const {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + name, path(name)))
            << name.toStdString();
    }
    // Writes a file into the program folder and gives its path.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            << name.toStdString();
        return file.fileName();
    }
};
