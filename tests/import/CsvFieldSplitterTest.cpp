// The field splitter of the CSV inputs.

#include "import/CsvFieldSplitter.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList splitLine(imports::CsvFieldSplitter& splitter, const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    QStringList fields;
    for (const QByteArrayView field : splitter.split(utf8))
        fields.append(QString::fromUtf8(field));
    return fields;
}

struct SplitCase {
    const char* line;
    QStringList fields;
};

TEST(CsvFieldSplitter, SplitsLinesByTheRule) {
    const SplitCase cases[] = {
        {"", {}},
        {"a", {u"a"_qs}},
        {"a;b;c", {u"a"_qs, u"b"_qs, u"c"_qs}},
        {"a;", {u"a"_qs, QString()}},
        {";", {QString(), QString()}},
        {"a;;b", {u"a"_qs, QString(), u"b"_qs}},
        {" a ; b ", {u" a "_qs, u" b "_qs}},
        {"\"a;b\";c", {u"a;b"_qs, u"c"_qs}},
        {"\"он сказал \"\"да\"\"\";x", {u"он сказал \"да\""_qs, u"x"_qs}},
        {"\"\"\"\"", {u"\""_qs}},
        {"\"\"", {QString()}},
        {"\"\";", {QString(), QString()}},
        {"\"a\";", {u"a"_qs, QString()}},
        // Text after the closing quote is a field of its own and moves the rest on.
        {"\"a\"b;c", {u"a"_qs, u"b"_qs, u"c"_qs}},
        {"\"a\"\"x\"b c;d", {u"a\"x"_qs, u"b c"_qs, u"d"_qs}},
        {"\"a\"b\"c;d", {u"a"_qs, u"b\"c"_qs, u"d"_qs}},
        // A quote that does not open the field is ordinary text.
        {"a\"b;c\"", {u"a\"b"_qs, u"c\""_qs}},
        {" \"a;b\"", {u" \"a"_qs, u"b\""_qs}},
        // Without its closing quote the field runs to the end of the line.
        {"x;\"a;b", {u"x"_qs, u"a;b"_qs}},
        {"\"a\"\"b;c", {u"a\"b;c"_qs}},
        {"\"", {QString()}},
        {"Иванов;\"ООО \"\"Ромашка\"\"; филиал\";", {u"Иванов"_qs, u"ООО \"Ромашка\"; филиал"_qs, QString()}},
    };
    imports::CsvFieldSplitter splitter;
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitLine(splitter, QString::fromUtf8(c.line)), c.fields) << "line: " << c.line;
}

TEST(CsvFieldSplitter, ViewsOfOneLineStayValidTogether) {
    imports::CsvFieldSplitter splitter;
    const QByteArray line = "\"a\"\"1\";\"b\"\"2\";\"c\"\"3\"";
    const std::vector<QByteArrayView>& fields = splitter.split(line);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], "a\"1");
    EXPECT_EQ(fields[1], "b\"2");
    EXPECT_EQ(fields[2], "c\"3");
}

} // namespace
