#pragma once

// The package export: the selection as one package file of 107-field lines.

#include "export/ExportCommon.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <vector>

namespace base {
class Log;
class Progress;
struct TimeAndChance;
} // namespace base

namespace store {
class RecordTable;
struct References;
} // namespace store

namespace exports {

// The records a package carries, as an account of packages keeps them: the selection row of
// each, in package order, and the identifier of the decision line it went out under.
struct PackageContent {
    QString supplierCode; // as the package line carries it
    std::vector<int> rows;
    std::vector<QUuid> decisionIds;
    QByteArray sha256; // of the whole file, as written
    int decisionCount = 0;
    int paymentCount = 0;
    int relatedPersonCount = 0;
};

// Keeps account of the packages written. It hears of a package once its file is whole, before
// the file takes its name, and returns why it must not (the package is then thrown away, and
// the reason logged); then it hears that the name is taken. So a kill at any moment leaves no
// package it does not know of.
struct PackageAccount {
    std::function<QString(const QString& path, const PackageContent& content)> beforeNaming;
    std::function<void(const QString& path)> named;
    // The package it heard of did not take its name after all (the system refused the rename).
    std::function<void()> abandoned;
};

struct PackageRequest {
    const store::RecordTable& selection;
    const store::References& references;
    QString supplierCode; // the supplier's code, as the operator typed it
    QString exportDir;    // the export folder, ending with the separator
    bool enriched;        // whether the records were completed from the references since their import
    // Moved on as the groups are written, and asked whether to stop; none for no progress.
    base::Progress* progress = nullptr;
    // The selection's rows that the journal holds back (empty when none): those sent before are
    // named in one warning line that begins with `sentBeforeReason`, and with every package the
    // journal compared, `pastExportLines` name the corrections and the changed personal data.
    PastExports pastExports = {};
    QString sentBeforeReason = {};
    QStringList pastExportLines = {};
    PackageAccount account = {}; // none: no account is kept
    // Why no package may be written at all (the account cannot take one); empty when one may.
    QString refusal = {};
};

// What a package export wrote: the file (none, or one) with the records in it, and how many
// decision and payment lines it holds.
struct PackageOutcome : exports::ExportOutcome {
    int decisionCount = 0;
    int paymentCount = 0;

    // The package file; empty when none was written.
    QString file() const { return files.value(0); }
};

// Writes the package of the selection into the export folder under a name that says when and
// how much, and logs what it left out and the file's path, or why nothing was written. Nothing
// is written when the supplier code is not fit for the package, when no record of the selection
// can be written, or when the selection holds a record twice (the outcome then asks for the
// selection to be emptied). A cancel request throws OperationCancelled and leaves no file and no
// folder of this export.
PackageOutcome exportPackage(const PackageRequest& request, const base::TimeAndChance& chance,
                             base::Log& log);

} // namespace exports
