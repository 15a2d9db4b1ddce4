#pragma once

#include "export/RegionalExport.h"
#include "gui/WindowMemory.h"
#include "session/OperationRunner.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace session {
class Session;
struct SentBeforeOutcome;
} // namespace session

namespace store {
class RecordNotes;
} // namespace store

namespace update {
class UpdateChecker;
struct UpdateResult;
} // namespace update

namespace gui {

class JournalTab;
class RecordGridPage;
class StatusLine;
class SummaryTab;

// The main window. It holds the controls and shows what the session reports; its handlers do
// no work of their own but call the session's use cases with the controls' values. Every control
// carries the name the operator knows it by as objectName (gui/ObjectNames.h), so the tests find
// it that way.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(session::Session& session, QWidget* parent = nullptr);

protected:
    // While an operation runs, the operator is asked whether to cancel it; the window closes
    // once it has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildLogTab();
    QWidget* buildStorageTab();
    QWidget* buildSelectionTab();
    QWidget* buildImportTab();
    QWidget* buildProcessingTab();
    QWidget* buildExportTab();
    QWidget* buildAboutTab();
    QWidget* buildProgressPanel();
    void connectOperations();
    void connectButtons();
    void makeNextProblemAction();

    enum class Cancelling { Impossible, Possible };
    // Runs the use case of one button (or the start) named by `what` on the worker, unless
    // an operation is running. The status line tells how it went, unless it is a step the
    // operator did not ask for (`reportsSuccess` false): then only an error is told.
    // Returns whether it started; `then` runs on the window's thread once it has ended uncancelled.
    bool run(const QString& what, const session::OperationRunner::UseCase& useCase, Cancelling cancelling,
             bool reportsSuccess = true, std::function<void()> then = {});
    void operationStarted(const QString& what, bool cancellable);
    void operationFinished(const base::Outcome& outcome);
    // Draws the grids whose tables changed, once no worker writes them.
    void renderChangedGrids();
    void showFailure(const QString& message);
    exports::RegionalSum chosenRegionalSum() const;
    void startSequence();
    void appendLogLine(const QString& line);
    void markProblemRows(const std::shared_ptr<const store::RecordNotes>& notes);
    void refillFilterLists(const QStringList& organisations, const QStringList& measures);
    void pickFile(QFileDialog* dialog, QLineEdit* target);
    void askAboutUpdate(const update::UpdateResult& result);
    // The package export, after the question whether records that went out before go again.
    void exportPackage(const QString& what);
    // Asks whether records the journal holds back go out all the same; «Нет» is the default.
    bool askToSend(const QString& text, const char* objectName);
    void refreshJournal();
    void withdrawPackage(const QString& fileName);
    // The summary tab after the selection's; it is worked out anew when shown after an operation.
    void buildSummaryTab();
    void refreshSummary();

    // What the window keeps between runs: the values of the last run come back, and each is
    // kept as it changes.
    void rememberBetweenRuns();
    // Files dropped on the window or a path field are imported one after another; anything else
    // is refused with a log line.
    void acceptFileDrops();
    void addRecentFilesGroup(QVBoxLayout* page);
    void showRecentFiles();
    // Imports files of either layout, each by the layout its header names; the path of each
    // goes into the path field of its layout.
    void importFiles(const QString& what, const QStringList& paths);

    session::Session& session_;
    update::UpdateChecker* updateChecker_;
    session::OperationRunner* runner_;
    QList<QWidget*> operationControls_;
    bool storageChanged_ = false;
    bool selectionChanged_ = false;
    bool closeWhenIdle_ = false;
    QString runningOperation_;
    bool runningReportsSuccess_ = false;
    std::function<void()> afterRunning_;

    QTabWidget* tabs_ = nullptr;
    QWidget* logTab_ = nullptr;
    JournalTab* journalTab_ = nullptr;
    QPlainTextEdit* logView_ = nullptr;
    bool logStarted_ = false;
    RecordGridPage* storagePage_ = nullptr;
    RecordGridPage* selectionPage_ = nullptr;

    QWidget* importTab_ = nullptr;
    QLineEdit* egissoPathEdit_ = nullptr;
    QPushButton* pickEgissoFileButton_ = nullptr;
    QPushButton* importEgissoButton_ = nullptr;
    QLineEdit* sfrPathEdit_ = nullptr;
    QPushButton* pickSfrFileButton_ = nullptr;
    QPushButton* importSfrButton_ = nullptr;
    QFileDialog* egissoFileDialog_ = nullptr;
    QFileDialog* sfrFileDialog_ = nullptr;
    QListWidget* recentFilesList_ = nullptr;
    WindowMemory memory_;

    QPushButton* enrichButton_ = nullptr;
    QComboBox* organisationFilter_ = nullptr;
    QComboBox* measureFilter_ = nullptr;
    QLineEdit* snilsFilterEdit_ = nullptr;
    QPushButton* selectButton_ = nullptr;
    QPushButton* clearSelectionButton_ = nullptr;
    QPushButton* checkButton_ = nullptr;

    QLineEdit* supplierCodeEdit_ = nullptr;
    QPushButton* exportPackageButton_ = nullptr;
    QLineEdit* regionCodeEdit_ = nullptr;
    std::array<QRadioButton*, exports::regionalSumChoiceCount>
        sumChoices_{}; // in the order they are numbered
    QPushButton* exportRegionalButton_ = nullptr;
    QPushButton* openSiteButton_ = nullptr;

    QWidget* progressPanel_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QTimer* startDelay_ = nullptr;

    SummaryTab* summaryTab_ = nullptr;
    bool summaryStale_ = true;    // an operation ran since the summary was worked out
    bool summaryRunning_ = false; // the running operation works the summary out
    // The status line, the opening of what was written, the check asked for before an export, the
    // keyboard and the help.
    void buildStatusBar();
    void reportOutcome(const base::Outcome& outcome);
    void trackCheckedRecords();
    // True when the export goes on: the records were checked since they last changed, or the
    // operator chose to export them unchecked.
    bool readyToExport();
    void setUpKeyboard();
    void chooseImportFile();
    void showHelp();

    StatusLine* statusLine_ = nullptr;
    QElapsedTimer operationClock_;
    QString failure_; // the failure of the running operation, for the status line
    bool recordsChecked_ = false;
    QPushButton* openExportFolderButton_ = nullptr;
    QDialog* helpWindow_ = nullptr;
};

} // namespace gui
