// The line reader (encoding detection, decoding, line breaks, line length) and the field
// splitter over any bytes given as an input file.

#include "import/CsvFieldSplitter.h"
#include "import/TextDecoding.h"

#include <QTemporaryFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    imports::TextLineReader reader(file.fileName());
    if (!reader.open())
        return 0; // a damaged file or a line that is too long
    imports::CsvFieldSplitter splitter;
    QByteArrayView line;
    qsizetype lines = 0;
    qsizetype nonEmptyLines = 0;
    while (reader.readLine(line)) {
        ++lines;
        nonEmptyLines += line.isEmpty() ? 0 : 1;
        if (!line.isValidUtf8())
            __builtin_trap(); // every encoding is handed out as valid UTF-8
        for (const QByteArrayView field : splitter.split(line))
            if (field.size() > line.size())
                __builtin_trap(); // a field is never longer than its line
    }
    // The file did not change, so the second pass ends cleanly with the lines the first one counted.
    if (!reader.errorString().isEmpty() || lines != reader.lineCount() ||
        nonEmptyLines != reader.nonEmptyLineCount())
        __builtin_trap();
    return 0;
}
