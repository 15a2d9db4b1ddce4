// Reading input files line by line as UTF-8: byte-order marks, Windows-1251, line ends.

#include "import/TextDecoding.h"
#include "import/ImportTestFiles.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString russianText = u"СНИЛС_получателя;Фамилия\r\nИванов;Пётр «Ёж» №5\r\n"_qs;
const QStringList russianLines = {u"СНИЛС_получателя;Фамилия"_qs, u"Иванов;Пётр «Ёж» №5"_qs};

QByteArray utf16Bytes(QStringEncoder::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(russianText);
}

struct ReadResult {
    TextEncoding encoding;
    qsizetype lineCount;
    QStringList lines;
};

class TextDecodingTest : public ::testing::Test {
protected:
    ReadResult read(const QByteArray& bytes) {
        TextLineReader reader(writeNewFile(dir, bytes));
        EXPECT_TRUE(reader.open()) << reader.errorString().toStdString();
        ReadResult result{reader.encoding(), reader.lineCount(), {}};
        QByteArrayView line;
        while (reader.readLine(line))
            result.lines.append(QString::fromUtf8(line));
        EXPECT_TRUE(reader.errorString().isEmpty());
        return result;
    }

    QTemporaryDir dir;
};

TEST_F(TextDecodingTest, ReadsEachEncodingAsUtf8) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"Windows-1251", toWindows1251(russianText), TextEncoding::Windows1251},
        {"UTF-8 without mark", russianText.toUtf8(), TextEncoding::Utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + russianText.toUtf8(), TextEncoding::Utf8},
        {"UTF-16 LE", utf16Bytes(QStringEncoder::Utf16LE), TextEncoding::Utf16LE},
        {"UTF-16 BE", utf16Bytes(QStringEncoder::Utf16BE), TextEncoding::Utf16BE},
    };
    for (const Case& c : cases) {
        const ReadResult result = read(c.bytes);
        EXPECT_EQ(result.encoding, c.encoding) << c.name;
        EXPECT_EQ(result.lineCount, 2) << c.name;
        EXPECT_EQ(result.lines, russianLines) << c.name;
    }
}

TEST_F(TextDecodingTest, EveryWindows1251ByteHasItsCharacter) {
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(static_cast<char>(b));
    const ReadResult result = read(bytes);
    ASSERT_EQ(result.lines.size(), 1);
    const QString text = result.lines[0];
    ASSERT_EQ(text.size(), 128);
    EXPECT_EQ(text[0x80 - 0x80], u'Ђ');
    EXPECT_EQ(text[0x88 - 0x80], u'€');
    EXPECT_EQ(text[0x98 - 0x80], QChar::ReplacementCharacter); // unassigned
    EXPECT_EQ(text[0xA0 - 0x80], QChar(0x00A0));
    EXPECT_EQ(text[0xA8 - 0x80], u'Ё');
    EXPECT_EQ(text[0xB9 - 0x80], u'№');
    EXPECT_EQ(text.mid(0xC0 - 0x80), u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"_qs);
}

TEST_F(TextDecodingTest, LinesEndAtCrLfLfOrCr) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {u"a"_qs}},
        {"a\r\n", {u"a"_qs}},
        {"a\r\nb\nc\rd", {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}},
        {"a\n\nb\n\n", {u"a"_qs, QString(), u"b"_qs, QString()}},
        {"a\r\rb\n\r", {u"a"_qs, QString(), u"b"_qs, QString()}},
        {"\r\n", {QString()}},
        {"\xEF\xBB\xBF", {}},
    };
    for (const Case& c : cases) {
        const ReadResult result = read(c.bytes);
        EXPECT_EQ(result.lines, c.lines) << c.bytes.toStdString();
        EXPECT_EQ(result.lineCount, c.lines.size()) << c.bytes.toStdString();
    }
}

TEST_F(TextDecodingTest, Utf16LineEndsAndSurrogates) {
    const QString text = u"a\r\n😀b\rc\nd"_qs;
    for (const auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const ReadResult result = read(encoder.encode(text));
        EXPECT_EQ(result.lines, (QStringList{u"a"_qs, u"😀b"_qs, u"c"_qs, u"d"_qs}));
    }
    // A low surrogate alone cannot be decoded.
    const ReadResult lone = read(QByteArray("\xFF\xFE\x00\xDC\x41\x00", 6));
    EXPECT_EQ(lone.lines, QStringList{QString(QChar::ReplacementCharacter) + u'A'});
}

// Lines longer than the read buffer, and a CR LF split between two reads, come out whole.
TEST_F(TextDecodingTest, LongLinesAndLineEndsAcrossReads) {
    const QByteArray first((1 << 20) - 1, 'a'); // its CR is the last byte of the first read
    const QByteArray second(3 << 20, 'b');
    const ReadResult result = read(first + "\r\n" + second + "\r\nc");
    ASSERT_EQ(result.lines.size(), 3);
    EXPECT_EQ(result.lines[0].size(), first.size());
    EXPECT_EQ(result.lines[1].size(), second.size());
    EXPECT_EQ(result.lines[2], u"c"_qs);
}

// A UTF-8 file with a mark is kept UTF-8 even where a byte is broken; the broken byte
// becomes the replacement character and the rest of the line is kept.
TEST_F(TextDecodingTest, BrokenBytesInAMarkedUtf8File) {
    const ReadResult result = read("\xEF\xBB\xBFok\n\xD0\xB0\xFF\xD0\xB1\n");
    EXPECT_EQ(result.encoding, TextEncoding::Utf8);
    EXPECT_EQ(result.lines, (QStringList{u"ok"_qs, u"а"_qs + QChar(QChar::ReplacementCharacter) + u"б"_qs}));
}

TEST_F(TextDecodingTest, AFileThatCannotBeOpenedSaysWhy) {
    TextLineReader reader(dir.filePath(QStringLiteral("none.csv")));
    EXPECT_FALSE(reader.open());
    EXPECT_FALSE(reader.errorString().isEmpty());
}

} // namespace
