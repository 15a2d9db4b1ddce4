// Text shown in the log, on the terminal and in message boxes.

#include "base/VisibleText.h"

#include <gtest/gtest.h>

namespace {

// One character gives one U+FFFD, so the length stays: "\r\n" becomes two of them when breaks are
// replaced. Of an escape sequence just the control character goes, and "[31m" stays as plain text.
// A tab passes even then, while LineBreaks::Kept spares the carriage return and line feed but
// still replaces the escape after them.
TEST(VisibleText, ReplacesWhatWouldActOnTheDisplay) {
    const struct {
        QString text;
        base::LineBreaks breaks;
        QString shown;
    } cases[] = {
        {QStringLiteral("Код\tРУВ 29"), base::LineBreaks::Replaced, QStringLiteral("Код\tРУВ 29")},
        {QStringLiteral("a\x1b[31mb\x7f"), base::LineBreaks::Replaced, QStringLiteral("a\uFFFD[31mb\uFFFD")},
        {QStringLiteral("a\u0085b\u009b1m\u0000"), base::LineBreaks::Replaced,
         QStringLiteral("a\uFFFDb\uFFFD1m\uFFFD")},
        {QStringLiteral("a\u2028b\u2029c\u202Ed\u2066e"), base::LineBreaks::Replaced,
         QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe")},
        {QStringLiteral("a\r\nb\x1b"), base::LineBreaks::Replaced, QStringLiteral("a\uFFFD\uFFFDb\uFFFD")},
        {QStringLiteral("a\r\nb\x1b"), base::LineBreaks::Kept, QStringLiteral("a\r\nb\uFFFD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(base::visibleText(c.text, c.breaks), c.shown);
    }
}

} // namespace
