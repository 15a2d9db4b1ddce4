#pragma once

#include "base/Log.h"
#include "base/Progress.h"
#include "base/TimeAndChance.h"
#include "export/PackageExport.h"
#include "export/RegionalExport.h"
#include "import/FileFingerprint.h"
#include "session/ProgramFolder.h"
#include "store/RecordTable.h"
#include "store/RecordTableModel.h"
#include "store/Selection.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace csvimport {
struct Layout;
}
namespace check {
struct CheckOutcome;
}

// One run of the program: its folder, the references, the table of all records (storage), the
// selection, the log and the source of time and chance. The window and the command line call
// its use cases with the operator's values; each use case writes the log lines of its
// operation in their order and says through the signals what the fronts should show anew.
// A use case returns false when it reported an error in the log.
//
// A use case may run on a worker thread (the window's OperationRunner does so): then nothing
// else calls the session until it ends, and the signals reach the window queued, in order.
// Imports, exports and the check stop at a cancel request of progress(): the log says so in one
// line and the storage, the selection and the export folder are left as they were.
class Session : public QObject {
    Q_OBJECT

public:
    explicit Session(const QString& programDir, TimeAndChance chance = TimeAndChance::system(),
                     QObject* parent = nullptr);

    Log& log() { return log_; }
    Progress& progress() { return progress_; }
    const ProgramFolder& folder() const { return folder_; }
    const RecordTable& storage() const { return storage_; }
    const RecordTable& selection() const { return selection_; }
    const References& references() const { return references_; }

    void logStartParameters();
    bool loadReferences();
    bool importEgisso(const QString& path);
    bool importSfr(const QString& path);
    // Completes the records from the references and empties the selection, whose rows may be
    // copies of records the enrichment has just changed.
    bool enrich();
    bool select(const SelectionFilter& filter);
    void clearSelection();
    // The package written, if any; it reported no error when its file is named.
    package::PackageOutcome exportPackage(const QString& supplierCode);
    bool exportRegional(const RegionalRequest& request);
    // Checks the selection, or every record when the selection is empty, and reports the
    // problems in the log and in a report file of the export folder. Changes no record;
    // returns false when it found an error (warnings alone leave it true).
    bool checkRecords();
    // Whether the last import, export or check stopped at a cancel request, leaving nothing. One that had
    // done its work before it saw the request (a package already in place) was not cancelled.
    bool wasCancelled() const { return cancelled_; }

signals:
    void storageChanged();
    void selectionChanged();
    // The organisation and measure filter lists, "Все" first.
    void filterListsChanged(const QStringList& organisations, const QStringList& measures);
    // The log tab should come to the front.
    void logTabRequested();
    // A check found problems (or none): the records' problems in words, by record number.
    void recordProblemsFound(std::shared_ptr<const RecordNotes> notes);

private:
    // Runs a use case and tells whether it added no error line to the log.
    template <typename UseCase> bool reportsNoError(UseCase&& useCase);
    // Runs a use case that stops at a cancel request; false when it was cancelled.
    template <typename UseCase> bool unlessCancelled(const QString& cancelledLine, UseCase&& useCase);
    bool importRecords(const csvimport::Layout& layout, const QString& path);
    void checkAndReport(const RecordTable& records);
    void logProblemCounts(const check::CheckOutcome& outcome);
    void saveCheckReport(const check::CheckOutcome& outcome, const RecordTable& records);
    // Logs why a file whose content was imported before is refused; false when it was not.
    bool refusedAsImported(const QString& path, const FileFingerprint& fingerprint);

    struct ImportedFile {
        FileFingerprint fingerprint;
        QString path;
    };

    ProgramFolder folder_;
    TimeAndChance chance_;
    Log log_;
    Progress progress_;
    References references_;
    RecordTable storage_;
    RecordTable selection_;
    bool cancelled_ = false;
    bool enriched_ = false; // the records were completed from the references since the last import
    QList<ImportedFile> importedFiles_;
};
