#pragma once

#include "base/Log.h"
#include "base/Outcome.h"
#include "base/Progress.h"
#include "base/TimeAndChance.h"
#include "export/PackageExport.h"
#include "export/RegionalExport.h"
#include "export/SelectionSummary.h"
#include "import/FileFingerprint.h"
#include "session/JournalKeeper.h"
#include "session/ProgramFolder.h"
#include "store/RecordTable.h"
#include "store/RecordTableModel.h"
#include "store/Selection.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace imports {
struct Layout;
}
namespace check {
struct CheckOutcome;
}

namespace session {

// How many records of the selection went out in earlier packages that were not withdrawn, and
// how many correct the sum or decision date of a record those packages carried, each with the
// earliest such package: what the operator is asked before an export.
struct SentBeforeOutcome : base::Outcome {
    int count = 0;
    QString packageFile;
    QDateTime packageTime;
    int correctionCount = 0;
    QString correctionPackageFile;
    QDateTime correctionPackageTime;
};

// What the operator chose to send although the export journal holds it back: records that went
// out before, and records that correct what went out.
struct ResendChoice {
    bool sentBefore = false;
    bool corrections = false;
};

// The files an import of either layout tried, each with the layout its header was recognised as.
struct FileImportOutcome : base::Outcome {
    struct File {
        QString path;
        const imports::Layout* layout = nullptr; // none: refused as neither layout
    };
    std::vector<File> files;
};

// The records by organisation and measure; of every record when the selection was empty.
struct SummaryOutcome : base::Outcome {
    exports::SelectionSummary summary;
    bool wholeStorage = false;
};

// The export journal's packages, newest first.
struct JournalListing : base::Outcome {
    std::vector<journal::PackageEntry> packages;
};

// One run of the program: its folder, the references, the table of all records (storage), the
// selection, the log and the source of time and chance. The window and the command line call
// its use cases with the operator's values; each use case writes the log lines of its
// operation in their order, says through the signals what the fronts should show anew, and
// returns its outcome: what it did, and the error and warning lines it logged.
//
// A use case may run on a worker thread (the window's OperationRunner does so): then nothing
// else calls the session until it ends, and the signals reach the window queued, in order.
// Imports, exports and the check stop at a cancel request of progress(): the log says so in one
// line and the storage, the selection and the export folder are left as they were.
class Session : public QObject {
    Q_OBJECT

public:
    explicit Session(const QString& programDir, base::TimeAndChance chance = base::TimeAndChance::system(),
                     QObject* parent = nullptr);

    base::Log& log() { return log_; }
    base::Progress& progress() { return progress_; }
    const ProgramFolder& folder() const { return folder_; }
    const store::RecordTable& storage() const { return storage_; }
    const store::RecordTable& selection() const { return selection_; }
    const store::References& references() const { return references_; }

    // The start of a run: the start parameters, then the references.
    base::Outcome start();
    base::Outcome loadReferences();
    base::Outcome importEgisso(const QString& path);
    base::Outcome importSfr(const QString& path);
    // A file of either layout: its header line tells which, and the log says so before the
    // import of that layout runs. A file of neither is refused with an error that says what
    // was expected.
    FileImportOutcome importFile(const QString& path);
    // Several files, one after another, as importFile; a cancel stops the rest. The outcome
    // counts the records of them all.
    FileImportOutcome importFiles(const QStringList& paths);
    // Completes the records from the references and empties the selection, whose rows may be
    // copies of records the enrichment has just changed.
    base::Outcome enrich();
    base::Outcome select(const store::SelectionFilter& filter);
    base::Outcome clearSelection();
    // How many records of the selection went out before; logs nothing.
    SentBeforeOutcome sentBefore();
    // The package written, if any, with its decision and payment counts. Records that went out
    // in earlier packages (the export journal knows them), and records that correct what they
    // carried, are left out unless `resend` says otherwise, and named in the log either way; the
    // package is written only when the journal takes its entry.
    exports::PackageOutcome exportPackage(const QString& supplierCode, ResendChoice resend);
    base::Outcome exportRegional(const exports::RegionalRequest& request);
    // Checks the selection, or every record when the selection is empty, and reports the
    // problems in the log and in a report file of the export folder. Changes no record; an
    // error found is an error of the outcome, warnings alone are its warnings.
    base::Outcome checkRecords();
    // A file prepared for ЕГИССО to a package in one go: import it, complete the records from
    // the references, select them all, check them when asked, export the package. Each part
    // runs only when the one before reported no error and no cancel was asked for meanwhile; a
    // failed import writes no package. The outcome is the last part's, with every part's lines.
    base::Outcome convert(const QString& path, const QString& supplierCode, bool checkFirst,
                          ResendChoice resend);
    // Sums up the selection, or every record when the selection is empty (as the check does), by
    // organisation and measure, with the records a package would leave out: those the journal
    // knows as sent before among them. Changes nothing; logs one line.
    SummaryOutcome summarise();

    // The export journal: its packages; a package the platform rejected, marked withdrawn so that
    // its records may go out again; SQLite's check of the file.
    JournalListing listPackages();
    base::Outcome withdrawPackage(const QString& fileName);
    base::Outcome verifyJournal();

signals:
    void storageChanged();
    // A file was imported whole (not refused, cancelled or stopped by an error).
    void fileImported(const QString& path);
    void selectionChanged();
    // The organisation and measure filter lists, "Все" first.
    void filterListsChanged(const QStringList& organisations, const QStringList& measures);
    // A check found problems (or none): the records' problems in words, by record number.
    void recordProblemsFound(std::shared_ptr<const store::RecordNotes> notes);

private:
    // Runs a use case and gives its outcome the error and warning lines it logged.
    template <typename UseCase> auto recorded(UseCase&& useCase);
    // Runs the part of a use case that stops at a cancel request; a cancelled part logs
    // `cancelledLine` and marks the outcome cancelled.
    template <typename Part>
    void unlessCancelled(const QString& cancelledLine, base::Outcome& outcome, Part&& part);
    void logStartParameters();
    // `note` is logged under the import's heading.
    base::Outcome importRecords(const imports::Layout& layout, const QString& path,
                                const QString& note = QString());
    // Logs why a file whose layout was not recognised is not imported.
    void refuseUnrecognised(const QString& path, const QString& readError);
    void emptySelection();
    // Empties the selection when an export found a record in it twice.
    void emptySelectionIfAsked(const exports::ExportOutcome& outcome);
    void checkAndReport(const store::RecordTable& records, base::Outcome& outcome);
    void logProblemCounts(const check::CheckOutcome& outcome);
    // The report's path; empty when it was not written.
    QString saveCheckReport(const check::CheckOutcome& outcome, const store::RecordTable& records);
    // Logs why a file whose content was imported before is refused; false when it was not.
    bool refusedAsImported(const QString& path, const imports::FileFingerprint& fingerprint);
    // Logs why a file whose records (the storage's from `rowsBefore` on) are all facts of one
    // earlier import is refused, however its bytes differ; false when it was not.
    bool refusedAsSameFacts(const QString& path, int rowsBefore);
    // Gives the request the journal's guard: records sent before, and the account of the package.
    void guardWithJournal(exports::PackageRequest& request, ResendChoice resend);
    // The records that went out in earlier packages, by row; empty when none did or when the
    // journal cannot say, which is logged as a warning.
    exports::PastExports sentBeforeOf(const store::RecordTable& records);
    QString packageFileName(const QString& named) const;
    // The files the selection's rows were imported from, in import order.
    QStringList sourceFilesOf(const std::vector<int>& selectionRows) const;
    // Opens the journal and logs why it cannot be; false then.
    bool journalOpened();

    struct ImportedFile {
        imports::FileFingerprint fingerprint;
        QString path;
        int firstRecordNumber = 0;
        int recordCount = 0;
    };

    ProgramFolder folder_;
    JournalKeeper journal_{folder_.journalFile};
    base::TimeAndChance chance_;
    base::Log log_;
    base::Progress progress_;
    store::References references_;
    store::RecordTable storage_;
    store::RecordTable selection_;
    bool enriched_ = false; // the records were completed from the references since the last import
    QList<ImportedFile> importedFiles_;
};

} // namespace session
