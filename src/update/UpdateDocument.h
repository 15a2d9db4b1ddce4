#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace update {

// What this program's entry of the update document publishes.
struct PublishedUpdate {
    QString version;
    QString date;
    QString description;
    QString downloadLink;
};

// What reading the update document gave: the published values, or the line that says what is
// wrong with the document and whether the four value lines (then empty) still follow it.
struct UpdateDocumentReading {
    std::optional<PublishedUpdate> published;
    QString failure;
    bool showValues = true;
};

// Reads the body of the update answer: UTF-8 (a leading byte-order mark is skipped) holding a
// JSON object with this program's entry. Of two members with the same name the first counts;
// a value that is a JSON number is taken as the text it is written with.
UpdateDocumentReading readUpdateDocument(QByteArrayView body);

} // namespace update
