#pragma once

#include "app/ControlValues.h"
#include "app/TimeAndChance.h"
#include "config/U_config.h"

#include <QObject>
#include <QStringList>

// The operations object: every operation of the program is a member, its body in the
// folder of its subsystem (store/, refs/, import/, export/, app/). It knows no widgets:
// it reads ControlValues, keeps the run's state in AppData and reports through signals.
class TF_function : public QObject {
    Q_OBJECT

public:
    explicit TF_function(QObject* parent = nullptr);

    AppData data;
    ControlValues controls;
    TimeAndChance chance = TimeAndChance::system();
    // The folder the program works from (the executable's folder, or --home of the CLI).
    QString programDir;
    // Every line written to the log in this run, in order.
    QStringList logLines;
    // How many error lines the operations have logged (the command line's exit status).
    int reportedErrors = 0;

    // --- Log and start parameters (app/Log.cpp) ---
    void log(const QString& str);
    void logCap(const QString& str);
    // Logs a line that reports an error the operation found.
    void logError(const QString& str);
    void setStartParamApp();

    // --- Update check (app/UpdateCheck.cpp) ---
    // Address of the update endpoint; empty turns the check off.
    QString updateEndpoint = appUpdateLink.toString();
    // How long the whole check may take: connecting, waiting and receiving the answer.
    int updateTimeoutMs = 60000;
    // Sends the request and returns at once; the update block is logged when the answer or
    // the failure arrives, then appUpdateCheckFinished is emitted.
    void chechkAppUpdate();
    // The operator accepted the offer: the download address is handed on if it is a web address.
    void acceptAppUpdate();
signals:
    // A newer version is published: the text asks the operator whether to download it.
    void appUpdateOffered(const QString& offer);
    // The download address to open in the browser; the program ends after it.
    void appUpdateDownloadRequested(const QString& address);
    void appUpdateCheckFinished();

public:

    // --- Grids and renumbering (store/Render.cpp) ---
    void renderData();
    void renderStorageData();
    void renderSelectData();
    void refreshStorageDataLineNumber();

    // --- Selection (store/Selection.cpp) ---
    void selectDataFromStorageToSelect();
    void clearSelectData();

    // --- Value helpers (store/ValueHelpers.cpp) ---
    static QString strReplaceSpaceToUnderline(const QString& str);
    static QString strClearSim(const QString& str, const QString& allowSim);
    static QString strClearDir(const QString& str);
    QString genRandomString(const QString& str, int countSim) const;
    QString genRandomStringNumber(int countSim) const;
    QString genRandomUUID() const;
    QString genPaketID() const;
    QString genLineID() const;
    QString genReshNumber() const;
    static QString formatSnils(const QString& str);
    bool IsDate(const QString& Text) const;
    QString formatDate(const QString& str) const;
    QString formatDateT(const QString& str) const;
    // Throws OperationError naming the text when it is not a year-month-day date.
    QString formatDateNormal(const QString& str) const;
    static bool IsFloat(const QString& Text);
    static QString formatSumm(const QString& str);
    static QString ReplaceNumberSeparator(const QString& Text);
    static bool IsInteger(const QString& str);
    static bool InArray(const QStringList& mass, const QString& str);

    // --- Reference workbooks and enrichment (refs/) ---
    void sprLoadAll();
    void sprLoadOrg();
    void sprLoadMera();
    void addStorageDataFromSpr();
    void addStorageDataFromSprOrg();
    void addStorageDataFromSprMera();

    // --- CSV imports (import/) ---
    void importFromCSV1();
    void importFromCSV2();

    // --- Package lines and export (export/) ---
    QString genHeaderExportCSVFile() const;
    QString genPaketLineExportCSVFile(const QString& PIcode, int lenCount) const;
    QString genReshenieLineExportSCVFile(int i, const QString& reshDate, bool istor) const;
    QString genPaylineExportSCVFile(int i);
    QString genPaylineLicoOsnovanieExportSCVFile(int i) const;
    void exportSelectDataFromCSV1();

    // --- Regional workbook export (export/) ---
    void exportSelectDateFormXLSX5();

signals:
    void logLineAdded(const QString& line);
    // The log tab should come to the front.
    void logTabRequested();
    // A table was rendered: its grid shows it anew from the table.
    void storageDataRendered();
    void selectDataRendered();
    // The organisation and measure filter lists were refilled ("Все" first).
    void filterListsRefilled(const QStringList& organisations, const QStringList& measures);
    // Progress of a long operation: started with its maximum, moved on, finished.
    void progressStarted(int maximum);
    void progressChanged(int position, const QString& label);
    void progressFinished();
};
