// The line reader (encoding detection, decoding, line breaks) and the field splitter over
// any bytes given as an input file.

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

    TextLineReader reader(file.fileName());
    if (!reader.open())
        return 0;
    CsvFieldSplitter splitter;
    QByteArrayView line;
    qsizetype lines = 0;
    while (reader.readLine(line)) {
        ++lines;
        for (const QByteArrayView field : splitter.split(line))
            if (field.size() > line.size())
                __builtin_trap(); // a field is never longer than its line
    }
    if (reader.errorString().isEmpty() && lines != reader.lineCount())
        __builtin_trap(); // the second pass yields the lines the first one counted
    return 0;
}
