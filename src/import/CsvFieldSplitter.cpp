#include "import/CsvFieldSplitter.h"

#include <algorithm>

namespace imports {

const std::vector<QByteArrayView>& CsvFieldSplitter::split(QByteArrayView line) {
    fields_.clear();
    unclosedQuoteField_ = -1;
    if (line.isEmpty())
        return fields_;
    // Unquoting never lengthens a value, so the scratch never moves while views point into it.
    if (unquoted_.size() < line.size())
        unquoted_.resize(line.size());
    unquotedUsed_ = 0;

    qsizetype at = 0;
    for (;;) {
        if (line[at] == '"') {
            at = takeQuoted(line, at);
            if (at == line.size())
                return fields_;
            if (line[at] != ';')
                continue; // text after the closing quote: a field of its own
        } else {
            const qsizetype semicolon = line.indexOf(';', at);
            const qsizetype end = semicolon < 0 ? line.size() : semicolon;
            fields_.push_back(line.sliced(at, end - at));
            if (semicolon < 0)
                return fields_;
            at = semicolon;
        }
        // `at` is a separator: a field follows it, empty when the line ends here.
        ++at;
        if (at == line.size()) {
            fields_.push_back(QByteArrayView(line.data() + at, 0));
            return fields_;
        }
    }
}

// Takes the quoted field that starts at `at`; returns where the text after it begins.
qsizetype CsvFieldSplitter::takeQuoted(QByteArrayView line, qsizetype at) {
    char* const out = unquoted_.data() + unquotedUsed_;
    qsizetype written = 0;
    bool copying = false; // a doubled quote was met: the value is built in the scratch
    qsizetype from = at + 1;
    for (;;) {
        const qsizetype quote = line.indexOf('"', from);
        const qsizetype end = quote < 0 ? line.size() : quote;
        const qsizetype after = quote < 0 ? line.size() : quote + 1;
        const bool doubled = after < line.size() && line[after] == '"';
        if (quote < 0)
            unclosedQuoteField_ = static_cast<qsizetype>(fields_.size());
        if (!doubled && !copying) {
            fields_.push_back(line.sliced(from, end - from));
            return after;
        }
        std::copy(line.data() + from, line.data() + end, out + written);
        written += end - from;
        if (!doubled) {
            fields_.push_back(QByteArrayView(out, written));
            unquotedUsed_ += written;
            return after;
        }
        out[written++] = '"';
        copying = true;
        from = after + 1;
    }
}

} // namespace imports
