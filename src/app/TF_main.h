#pragma once

#include <QMainWindow>

#include <functional>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTimer;
class RecordTableModel;
class TF_function;

// The main window. It holds the controls and shows what the operations report; its handlers
// do no work of their own but call operations of F_function. Every control carries its name
// as objectName, so the tests find it the way the operator knows it.
class TF_main : public QMainWindow {
    Q_OBJECT

public:
    explicit TF_main(TF_function& function, QWidget* parent = nullptr);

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

    // Runs operations with the controls' current values; a failure is shown, the program goes on.
    // Runs the operations of one button (or of the start) named by `what`; a failure they
    // cannot handle is shown in a message box and the window goes on.
    void run(const QString& what, const std::function<void()>& operations);
    void showFailure(const QString& message);
    void readControls();
    void startSequence();
    void appendLogLine(const QString& line);
    void refillFilterLists(const QStringList& organisations, const QStringList& measures);
    void pickFile(QFileDialog* dialog, QLineEdit* target);
    void askAboutUpdate(const QString& offer);
    void openDownload(const QString& address);

    TF_function& F_function;

    QTabWidget* PC_data = nullptr;
    QWidget* TS_Log = nullptr;
    QPlainTextEdit* M_Log = nullptr;
    bool logStarted = false;
    QTableView* SG_StorageData = nullptr;
    QLabel* L_StorageData_StatLabel = nullptr;
    QTableView* SG_SelectData = nullptr;
    QLabel* L_SelectData_StatLabel = nullptr;
    RecordTableModel* storageModel = nullptr;
    RecordTableModel* selectModel = nullptr;

    QLineEdit* E_ImportCsv1_openFile = nullptr;
    QPushButton* B_ImportCsv1_openFile = nullptr;
    QPushButton* B_ImportCsv1_run = nullptr;
    QLineEdit* E_ImportCsv2_openFile = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QFileDialog* OD_ImportCsv1_openFile = nullptr;
    QFileDialog* OD_ImportCsv2_openFile = nullptr;

    QPushButton* B_addSprInfo = nullptr;
    QComboBox* CB_filter_ONMSZ = nullptr;
    QComboBox* CB_filter_Mera = nullptr;
    QLineEdit* E_filter_SNILS = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn1 = nullptr;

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
    QTimer* T_update = nullptr;
};
