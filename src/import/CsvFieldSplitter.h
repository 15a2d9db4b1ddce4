#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace imports {

// Splits a line of the ';'-separated input files into fields, on its UTF-8 bytes:
// - every ';' outside quotes ends a field; blanks belong to the field they stand in;
// - a field that begins with '"' runs to the next '"' that is not doubled; inside it '""'
//   stands for '"' and ';' is ordinary text; the enclosing quotes are not part of the value;
//   without a closing quote the field runs to the end of the line;
// - text between a closing quote and the next ';' is a field of its own;
// - a '"' anywhere but at the start of a field is ordinary text;
// - a line ending with ';' has an empty last field; an empty line has no fields at all.
class CsvFieldSplitter {
public:
    // The fields of `line`, valid until the next call and while `line` lives.
    const std::vector<QByteArrayView>& split(QByteArrayView line);
    // The position of the last line's field whose quote was not closed, or -1: a quoted value
    // that held a line break arrives here as two lines.
    qsizetype unclosedQuoteField() const { return unclosedQuoteField_; }

private:
    qsizetype takeQuoted(QByteArrayView line, qsizetype at);

    std::vector<QByteArrayView> fields_;
    QByteArray unquoted_; // values of quoted fields that held doubled quotes
    qsizetype unquotedUsed_ = 0;
    qsizetype unclosedQuoteField_ = -1;
};

} // namespace imports
