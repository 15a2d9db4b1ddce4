// Text shown in the log, on the terminal and in message boxes.

#include "base/VisibleText.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleText, ReplacesWhatWouldActOnTheDisplay) {
    const struct {
        QString text;
        LineBreaks breaks;
        QString shown;
    } cases[] = {
        {QStringLiteral("Код\tРУВ 29"), LineBreaks::Replaced, QStringLiteral("Код\tРУВ 29")},
        {QStringLiteral("a\x1b[31mb\x7f"), LineBreaks::Replaced, QStringLiteral("a\uFFFD[31mb\uFFFD")},
        {QStringLiteral("a\u0085b\u009b1m\u0000"), LineBreaks::Replaced,
         QStringLiteral("a\uFFFDb\uFFFD1m\uFFFD")},
        {QStringLiteral("a\u2028b\u2029c\u202Ed\u2066e"), LineBreaks::Replaced,
         QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe")},
        {QStringLiteral("a\r\nb\x1b"), LineBreaks::Replaced, QStringLiteral("a\uFFFD\uFFFDb\uFFFD")},
        {QStringLiteral("a\r\nb\x1b"), LineBreaks::Kept, QStringLiteral("a\r\nb\uFFFD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(visibleText(c.text, c.breaks), c.shown);
    }
}

} // namespace
