#pragma once

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class OperationRunner;
class RecordGrid;
class RecordTableModel;
class Session;
class RecordNotes;
class UpdateChecker;
struct UpdateResult;
enum class RegionalSum;

// The main window. It holds the controls and shows what the session reports; its handlers do
// no work of their own but call the session's use cases with the controls' values. Every control carries its
// name as objectName, so the tests find it the way the operator knows it.
class TF_main : public QMainWindow {
    Q_OBJECT

public:
    explicit TF_main(Session& session, QWidget* parent = nullptr);

protected:
    // While an operation runs, the operator is asked whether to cancel it; the window closes
    // once it has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildLogTab();
    QWidget* buildStorageTab();
    QWidget* buildSelectTab();
    QWidget* buildImportTab();
    QWidget* buildProcessingTab();
    QWidget* buildExportTab();
    QWidget* buildAboutTab();
    QWidget* buildProgressPanel();
    void connectOperations();
    void connectButtons();

    // Runs the use case of one button (or the start) named by `what` on the worker, unless
    // an operation is running.
    void run(const QString& what, const std::function<void()>& useCase, bool cancellable = false);
    void operationStarted(const QString& what, bool cancellable);
    void operationFinished();
    // Draws the grids whose tables changed, once no worker writes them.
    void renderChangedGrids();
    void showFailure(const QString& message);
    RegionalSum chosenRegionalSum() const;
    void startSequence();
    void appendLogLine(const QString& line);
    void markProblemRows(const std::shared_ptr<const RecordNotes>& notes);
    void refillFilterLists(const QStringList& organisations, const QStringList& measures);
    void pickFile(QFileDialog* dialog, QLineEdit* target);
    void askAboutUpdate(const UpdateResult& result);

    Session& session_;
    UpdateChecker* updateChecker_;
    OperationRunner* runner_;
    QList<QWidget*> operationControls;
    bool storageChanged = false;
    bool selectionChanged = false;
    bool closeWhenIdle = false;
    QString runningOperation;

    QTabWidget* PC_data = nullptr;
    QWidget* TS_Log = nullptr;
    QPlainTextEdit* M_Log = nullptr;
    bool logStarted = false;
    RecordGrid* SG_StorageData = nullptr;
    QLabel* L_StorageData_StatLabel = nullptr;
    RecordGrid* SG_SelectData = nullptr;
    QLabel* L_SelectData_StatLabel = nullptr;
    RecordTableModel* storageModel = nullptr;
    RecordTableModel* selectModel = nullptr;

    QLineEdit* E_ImportCsv1_openFile = nullptr;
    QPushButton* B_ImportCsv1_openFile = nullptr;
    QPushButton* B_ImportCsv1_run = nullptr;
    QLineEdit* E_ImportCsv2_openFile = nullptr;
    QPushButton* pickSfrFileButton = nullptr;
    QPushButton* importSfrButton = nullptr;
    QFileDialog* OD_ImportCsv1_openFile = nullptr;
    QFileDialog* OD_ImportCsv2_openFile = nullptr;

    QPushButton* B_addSprInfo = nullptr;
    QComboBox* CB_filter_ONMSZ = nullptr;
    QComboBox* CB_filter_Mera = nullptr;
    QLineEdit* E_filter_SNILS = nullptr;
    QPushButton* selectButton = nullptr;
    QPushButton* clearSelectionButton = nullptr;
    QPushButton* B_checkRecords = nullptr;

    QLineEdit* E_ExportKodPIRuv = nullptr;
    QPushButton* B_exportSelectDataToCSFile = nullptr;
    QLineEdit* E_ExportKodRegiona = nullptr;
    QRadioButton* RB_export_summ1 = nullptr;
    QRadioButton* RB_export_summ2 = nullptr;
    QRadioButton* RB_export_summ3 = nullptr;
    QRadioButton* RB_export_summ4 = nullptr;
    QPushButton* B_exportSelectDataTo5Xlsx = nullptr;
    QPushButton* B_OpenOffSite = nullptr;

    QWidget* P_Progress = nullptr;
    QLabel* L_Progress = nullptr;
    QProgressBar* PB_Progress = nullptr;
    QPushButton* B_Progress_cancel = nullptr;
    QTimer* startDelay = nullptr;
};
