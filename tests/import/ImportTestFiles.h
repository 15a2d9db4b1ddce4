#pragma once
// Input files for the import tests, written into a temporary folder.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Writes the bytes into a new file in `dir` and returns its path.
inline QString writeNewFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    static int written = 0;
    const QString path = dir.filePath(QStringLiteral("input%1.csv").arg(++written));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The text in Windows-1251, for the characters the tests use (independent of the program's table).
inline QByteArray toWindows1251(const QString& text) {
    const QString specials = QStringLiteral("ЁёЄ«»№");
    const char specialBytes[] = "\xA8\xB8\xAA\xAB\xBB\xB9";
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes.append(static_cast<char>(u));
        else if (u >= 0x0410 && u <= 0x044F)
            bytes.append(static_cast<char>(u - 0x0410 + 0xC0));
        else if (const qsizetype at = specials.indexOf(c); at >= 0)
            bytes.append(specialBytes[at]);
        else
            ADD_FAILURE() << "no Windows-1251 byte in the test helper for U+" << std::hex << int(u);
    }
    return bytes;
}
