#pragma once

// The system's reason for a failure, as the tests expect it inside a message. Linux words its
// reasons as strerror does, and a test names them exactly; Windows words its own, in the
// language of the installation (and Wine words them again), so there a reason may be any text
// but the rest of the message must still be exactly as expected.

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

// A reason as Linux words it, marked inside an expected message.
inline QString systemReason(const QString& linuxText) {
    return u'\x1' + linuxText + u'\x2';
}

// The expected message as Linux gives it.
inline QString asOnLinux(QString expected) {
    return expected.remove(u'\x1').remove(u'\x2');
}

// `actual` as the expected message words it, where the two differ only in the words of the
// reasons that this system gives; otherwise `actual` itself.
inline QString withReasonsAsExpected(const QString& actual, const QString& expected) {
#ifdef Q_OS_WIN
    const QStringList pieces = expected.split(u'\x1');
    QString pattern = QRegularExpression::escape(pieces.first());
    for (qsizetype i = 1; i < pieces.size(); ++i)
        pattern += QStringLiteral(".+?") + QRegularExpression::escape(pieces[i].section(u'\x2', 1));
    if (QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(actual).hasMatch())
        return asOnLinux(expected);
#else
    Q_UNUSED(expected);
#endif
    return actual;
}

#define EXPECT_WITH_SYSTEM_REASONS(actual, expected)                                                         \
    EXPECT_EQ(withReasonsAsExpected((actual), (expected)), asOnLinux(expected)) << (actual).toStdString()
