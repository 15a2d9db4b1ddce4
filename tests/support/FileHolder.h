#pragma once

// Another program holding a file open without sharing, as a virus scanner holds a file just
// written: the hold-file helper built beside the Windows tests, for a time the test chooses.

#include <QDir>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>

#ifdef Q_OS_WIN
class FileHolder {
public:
    // Returns once the helper holds the file.
    FileHolder(const QString& path, std::chrono::milliseconds hold) {
        helper_.start(QStringLiteral(TARVOLIN_HOLD_FILE),
                      {QDir::toNativeSeparators(path), QString::number(hold.count())});
        while (!helper_.canReadLine() && helper_.waitForReadyRead(30000)) {
        }
        held_ = helper_.readLine().trimmed() == "held";
        EXPECT_TRUE(held_) << "the helper holds no file: " << helper_.readAllStandardError().toStdString();
    }
    // Waits until the helper has let go.
    ~FileHolder() { helper_.waitForFinished(60000); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool held() const { return held_; }

private:
    QProcess helper_;
    bool held_ = false;
};
#endif
