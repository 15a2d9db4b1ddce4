// Reading input files line by line as UTF-8: byte-order marks, Windows-1251, line ends.

#include "import/TextDecoding.h"
#include "import/ImportTestFiles.h"

#include <QDateTime>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString russianText = u"СНИЛС_получателя;Фамилия\r\nИванов;Пётр «Ёж» №5\r\n"_qs;
const QStringList russianLines = {u"СНИЛС_получателя;Фамилия"_qs, u"Иванов;Пётр «Ёж» №5"_qs};

QByteArray utf16Bytes(QStringEncoder::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(russianText);
}

struct ReadResult {
    imports::TextEncoding encoding;
    qsizetype lineCount;
    qsizetype nonEmptyLineCount;
    QStringList lines;
};

class TextDecodingTest : public ::testing::Test {
protected:
    ReadResult read(const QByteArray& bytes) {
        imports::TextLineReader reader(writeNewFile(dir, bytes));
        EXPECT_TRUE(reader.open()) << reader.errorString().toStdString();
        ReadResult result{reader.encoding(), reader.lineCount(), reader.nonEmptyLineCount(), {}};
        QByteArrayView line;
        while (reader.readLine(line))
            result.lines.append(QString::fromUtf8(line));
        EXPECT_TRUE(reader.errorString().isEmpty());
        return result;
    }

    // The error of a file that open() refuses.
    QString refusal(const QByteArray& bytes) {
        imports::TextLineReader reader(writeNewFile(dir, bytes));
        EXPECT_FALSE(reader.open());
        return reader.errorString();
    }

    QTemporaryDir dir;
};

TEST_F(TextDecodingTest, ReadsEachEncodingAsUtf8) {
    struct Case {
        const char* name;
        QByteArray bytes;
        imports::TextEncoding encoding;
    };
    const Case cases[] = {
        {"Windows-1251", toWindows1251(russianText), imports::TextEncoding::Windows1251},
        {"UTF-8 without mark", russianText.toUtf8(), imports::TextEncoding::Utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + russianText.toUtf8(), imports::TextEncoding::Utf8},
        {"UTF-16 LE", utf16Bytes(QStringEncoder::Utf16LE), imports::TextEncoding::Utf16LE},
        {"UTF-16 BE", utf16Bytes(QStringEncoder::Utf16BE), imports::TextEncoding::Utf16BE},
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
        EXPECT_EQ(result.nonEmptyLineCount, c.lines.size() - c.lines.count(QString()))
            << c.bytes.toStdString();
    }
}

TEST_F(TextDecodingTest, Utf16LineEndsAndSurrogates) {
    const QString text = u"a\r\n😀b\rc\nd"_qs;
    for (const auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const ReadResult result = read(encoder.encode(text));
        EXPECT_EQ(result.lines, (QStringList{u"a"_qs, u"😀b"_qs, u"c"_qs, u"d"_qs}));
    }
}

// UTF-16 that lost a byte or holds half a surrogate pair is refused where the damage lies,
// like damaged UTF-8: read on, a sum "2150,75" would become "2150,7" without a word.
TEST_F(TextDecodingTest, DamagedUtf16IsRefusedWhereItIsFound) {
    // Written unit by unit: an encoder would mend the lone surrogates.
    const auto utf16 = [](QStringEncoder::Encoding encoding, const QString& text) {
        const bool bigEndian = encoding == QStringEncoder::Utf16BE;
        QByteArray bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const QChar unit : text) {
            const char high = static_cast<char>(unit.unicode() >> 8);
            const char low = static_cast<char>(unit.unicode() & 0xFF);
            bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
        }
        return bytes;
    };
    const QString sums = u"Сумма\r\n2150,75"_qs;
    const QString lowAlone = u"ok\r\nab"_qs + QChar(0xDC00) + u"c"_qs;
    const QString highAlone = u"ok\nok\n"_qs + QChar(0xD83D) + u"\r\n"_qs;
    const QString highThenHigh = u"a"_qs + QChar(0xD83D) + QChar(0xD83D) + QChar(0xDE00);
    struct Case {
        QByteArray bytes;
        QString error;
    };
    for (const auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        const Case cases[] = {
            {utf16(encoding, sums).chopped(1), u"строка 2, байт 13"_qs},        // the last byte lost
            {utf16(encoding, sums + u"\r\n"_qs) + 'x', u"строка 3, байт 1"_qs}, // a byte after the end
            {utf16(encoding, u"x"_qs).chopped(1), u"строка 1, байт 1"_qs},
            {utf16(encoding, lowAlone), u"строка 2, байт 5"_qs},
            {utf16(encoding, highAlone), u"строка 3, байт 1"_qs},
            {utf16(encoding, highThenHigh), u"строка 1, байт 3"_qs},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(refusal(c.bytes),
                      u"файл в кодировке UTF-16 повреждён: "_qs + c.error + u" не является частью символа"_qs)
                << c.error.toStdString();
        }
    }
}

// Lines that span two reads, a CR LF split between two reads and a line of the longest
// length come out whole; one byte more and the file is refused, naming the line.
TEST_F(TextDecodingTest, LongLinesAndLineEndsAcrossReads) {
    const qsizetype firstRead = imports::TextLineReader::maxLineBytes + (1 << 20);
    const QByteArray a(900000, 'a');
    const QByteArray c(firstRead - 2 * (a.size() + 1) - 1, 'c'); // its CR is the last byte of the first read
    const QByteArray longest(imports::TextLineReader::maxLineBytes, 'd');
    const ReadResult result = read(a + "\n" + a + "\n" + c + "\r\n" + longest + "\r\ne");
    ASSERT_EQ(result.lines.size(), 5);
    EXPECT_EQ(result.lines[2].size(), c.size());
    EXPECT_EQ(result.lines[3].size(), longest.size());
    EXPECT_EQ(result.lines[4], u"e"_qs);

    const QString tooLong = u"строка 2 длиннее 1048576 байт, в файле с записями таких строк не бывает"_qs;
    EXPECT_EQ(refusal("x\n" + longest + "d\ny"), tooLong);
    EXPECT_EQ(refusal("x\r" + QByteArray(5 << 20, 'd')), tooLong); // no line break at all
}

// A UTF-8 file with bytes outside any UTF-8 sequence is damaged, when its mark or most of its
// non-ASCII bytes say UTF-8: it is refused at the first such byte rather than read garbled.
TEST_F(TextDecodingTest, DamagedUtf8IsRefusedWhereItIsFound) {
    const QByteArray names = QString(200, u'Ж').toUtf8(); // 400 bytes in sequences
    struct Case {
        QByteArray bytes;
        QString error;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFok\n\xD0\xB0\xFF\xD0\xB1\n", u"строка 2, байт 3"_qs},
        {names + "\r\n" + names + "\r\nab\xD0" + names, u"строка 3, байт 3"_qs},
        {names + "\n" + names + "\xED\xA0\x80", u"строка 2, байт 401"_qs}, // a surrogate
        {names + "\n" + names + "\xC0\xAF", u"строка 2, байт 401"_qs},     // an overlong '/'
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.bytes),
                  u"файл в кодировке UTF-8 повреждён: "_qs + c.error + u" не является частью символа"_qs);
    }
}

// A large file is passed over first in two halves at once. Whatever lies near the middle or in
// the second half, the counts, the lines, the encoding and the faults are those of the whole
// file, with line numbers counted from its start.
TEST_F(TextDecodingTest, LargeFilesArePassedOverInHalvesAsAWhole) {
    constexpr int lineCount = 500000; // about 20 MB
    const auto lineOf = [](int i) {
        return i % 1000 == 0 ? QString() : u"Иванов;Пётр «Ёж»;"_qs + QString::number(i);
    };
    QStringList lines;
    for (int i = 0; i < lineCount; ++i)
        lines.append(lineOf(i));
    const QByteArray windows1251 = toWindows1251(lines.join(u"\r\n"_qs));

    imports::TextLineReader reader(writeNewFile(dir, windows1251));
    ASSERT_TRUE(reader.open()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.encoding(), imports::TextEncoding::Windows1251);
    EXPECT_EQ(reader.lineCount(), lineCount);
    EXPECT_EQ(reader.nonEmptyLineCount(), lineCount - lineCount / 1000);
    int read = 0;
    int wrong = 0;
    QByteArrayView line;
    while (reader.readLine(line))
        wrong += QString::fromUtf8(line) != lineOf(read++);
    EXPECT_EQ(read, lineCount);
    EXPECT_EQ(wrong, 0);

    // The same content under another name has the same fingerprint; one letter changed in the
    // second half, another one.
    const auto fingerprintOf = [this](const QByteArray& bytes) {
        imports::TextLineReader other(writeNewFile(dir, bytes));
        EXPECT_TRUE(other.open());
        return other.fingerprint();
    };
    EXPECT_EQ(fingerprintOf(windows1251), reader.fingerprint());
    QByteArray changed = windows1251;
    changed[changed.size() - 3] = '7';
    EXPECT_FALSE(fingerprintOf(changed) == reader.fingerprint());

    // Faults in the second half are named by their line in the whole file.
    QByteArray utf8 = lines.join(u"\n"_qs).toUtf8();
    const qsizetype late = utf8.indexOf("\nИванов;Пётр «Ёж»;400001\n") + 1;
    QByteArray damaged = utf8;
    damaged[late + 2] = '\xFF';
    EXPECT_EQ(refusal(damaged),
              u"файл в кодировке UTF-8 повреждён: строка 400002, байт 3 не является частью символа"_qs);
    // UTF-8 text in the second half of a Windows-1251 file is found, and named by its line.
    QByteArray mixed = windows1251;
    const qsizetype lateWindows1251 = mixed.indexOf(toWindows1251(u"\r\nИванов;Пётр «Ёж»;400001\r\n"_qs)) + 2;
    mixed.replace(lateWindows1251, 6, u"Иванов"_qs.toUtf8());
    EXPECT_EQ(refusal(mixed),
              u"кодировка файла не определена: в нём есть и текст в UTF-8 (строка 400002, байт "
              u"1), и байты вне UTF-8 (строка 2, байт 1); сохраните весь файл в UTF-8 или в "
              u"Windows-1251"_qs);
    QByteArray tooLong = utf8;
    tooLong.insert(late, QByteArray(imports::TextLineReader::maxLineBytes + 1, 'x'));
    EXPECT_EQ(refusal(tooLong),
              u"строка 400002 длиннее 1048576 байт, в файле с записями таких строк не бывает"_qs);
}

// Windows-1251 text makes a valid UTF-8 pair only by chance: a capital letter before Ё, № or a
// guillemet. Such a file is still Windows-1251, however short.
TEST_F(TextDecodingTest, Windows1251WithBytePairsThatLookLikeUtf8) {
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {u"ПЁТР"_qs, {u"ПЁТР"_qs}},
        {u"ПЁТР;ДОМ №5;«ЁЖ»\r\n"_qs + russianText, QStringList{u"ПЁТР;ДОМ №5;«ЁЖ»"_qs} + russianLines},
    };
    for (const Case& c : cases) {
        const ReadResult result = read(toWindows1251(c.text));
        EXPECT_EQ(result.encoding, imports::TextEncoding::Windows1251);
        EXPECT_EQ(result.lines, c.lines);
    }
}

// A file written to between the two passes is not taken for whole: the second pass fails
// at its end, after handing out what it found.
TEST_F(TextDecodingTest, AFileThatChangesWhileItIsReadFails) {
    const QByteArray text = "header\nrecord;1\nrecord;2\n";
    const std::function<void(QFile&)> changes[] = {
        [](QFile& file) { file.resize(file.size() - 3); }, // the last record cut short
        [](QFile& file) { file.write("record;3\n"); },     // one more record
        [](QFile& file) { file.write("\n"); },             // only a blank line more
        [](QFile& file) {
            // Another text of the same size, an hour older.
            file.resize(0);
            file.write("header\nrecord;1\nrecord;x\n");
            file.flush();
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        },
    };
    for (const auto& change : changes) {
        const QString path = writeNewFile(dir, text);
        imports::TextLineReader reader(path);
        ASSERT_TRUE(reader.open());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Append));
        change(file);
        file.close();
        QByteArrayView line;
        while (reader.readLine(line)) {
        }
        EXPECT_EQ(reader.errorString(), u"файл изменился во время чтения"_qs);
    }
}

TEST_F(TextDecodingTest, AFileThatCannotBeOpenedSaysWhy) {
    imports::TextLineReader reader(dir.filePath(QStringLiteral("none.csv")));
    EXPECT_FALSE(reader.open());
    EXPECT_FALSE(reader.errorString().isEmpty());
}

} // namespace
