#pragma once

// The lines of a package file: 107 comma-separated fields each, built straight into UTF-8.
// A value that holds a comma, a quote or a line break is written as a quoted field with its
// quotes doubled, so that a line keeps its 107 fields for every CSV reader.
// The package export writes a million of them, so every value goes from the record's
// UTF-8 cells through the value rules into one buffer without a QString on the way.

#include "base/TimeAndChance.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QUuid>

#include <array>
#include <optional>

namespace store {
class RecordRow;
} // namespace store

namespace exports {

constexpr int fieldCount = 107;

// CR LF, the end of every line of a package.
void appendLineEnd(QByteArray& out);
// The 107 field names.
void appendHeaderLine(QByteArray& out);
// A line of 107 empty fields.
void appendFillerLine(QByteArray& out);

// The fields of a decision line from the organisation's identifier to the local category code
// (organisation code, measure codes, the grant details, region) with the texts they were built from. They
// depend on the organisation and the measure only, and records completed from the references read those texts
// from the shared reference rows: a line built for the same texts is copied, not built again.
struct KeptReferenceFields {
    static constexpr int count = 13;
    std::array<QByteArrayView, count> sources;
    QByteArray text;
};

// Builds the lines of one package. It keeps views of the records' texts between lines, so it
// lives no longer than the tables it reads (one export, or one line).
class LineBuilder {
public:
    // `today` completes dates written with a two-digit year, as the record tables read them.
    LineBuilder(const base::TimeAndChance& chance, QDate today) : chance_(chance), today_(today) {}

    // The line that names the supplier, the package and how many decisions it holds.
    void appendPackageLine(QByteArray& out, QByteArrayView supplierCode, int decisionCount) const;
    // Returns the decision's identifier; nothing is appended, and none returned, when the
    // recipient's SNILS is empty.
    std::optional<QUuid> appendDecisionLine(QByteArray& out, const store::RecordRow& row,
                                            std::optional<QDate> decisionDate, bool historical) const;
    // The lines of a record under its decision: the payment line, then CR LF and the related
    // person's line when the record has one. Nothing is appended, and false returned, when the
    // record has no sum that reads as a number: the related person's line stands under its payment.
    bool appendPaymentLines(QByteArray& out, const store::RecordRow& row) const;
    // Nothing is appended, and false returned, when the related person's SNILS is empty.
    bool appendRelatedPersonLine(QByteArray& out, const store::RecordRow& row) const;

private:
    void appendPaymentLine(QByteArray& out, const store::RecordRow& row) const;
    void appendDate(QByteArray& out, QByteArrayView text) const;
    QUuid appendUuid(QByteArray& out) const;

    const base::TimeAndChance& chance_;
    QDate today_;
    mutable std::array<KeptReferenceFields, 16> keptReferenceFields_;
};

} // namespace exports
