// The real main window on the offscreen platform, driven the way the operator drives it.

#include "support/LocalHttpServer.h"

#include "base/OperationError.h"
#include "gui/MainWindow.h"
#include "gui/Mnemonic.h"
#include "gui/QtTranslations.h"
#include "gui/RecordGrid.h"
#include "gui/SummaryTab.h"
#include "session/OperationRunner.h"
#include "session/Session.h"
#include "update/UpdateChecker.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Holds the worker at the next signal of an operation (a progress step, a log line) until the test
// lets it go on, so that the test can act while the operation runs. The connection ends with the
// hold.
class WorkerHold {
public:
    template <typename Sender, typename Signal> WorkerHold(Sender* sender, Signal signal) {
        QObject::connect(
            sender, signal, &context_,
            [this] {
                if (!holding_)
                    return;
                holding_ = false;
                atStep_.release();
                goOn_.acquire();
            },
            Qt::DirectConnection);
    }
    // True once the worker waits at the step.
    bool reached() { return atStep_.tryAcquire(1, 30000); }
    void release() { goOn_.release(); }

private:
    QObject context_;
    QSemaphore atStep_;
    QSemaphore goOn_;
    bool holding_ = true;
};

const QString referencesHeading = QStringLiteral("Загрузка данных из различных справочников");
const QString updateHeading = QStringLiteral("Проверка обновлений программы через интернет");

QByteArray updateDocument(const QByteArray& version, const QByteArray& link) {
    return R"({"Orlavex": {"updateVersion": ")" + version +
           R"(", "updateDate": "01.02.2027", "updateDescription": "Исправления", "updateDownloadLink": ")" +
           link + R"("}})";
}

// Answers every modal dialog that comes up with `answer`, noting its text; given a name, only
// the dialogs of that objectName.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(QWidget*)> answer, const QString& name = QString())
        : answer_(std::move(answer)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, name] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || (!name.isEmpty() && dialog->objectName() != name))
                return;
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                texts.append(box->text());
            answer_(dialog);
        });
        timer_.start();
    }
    QStringList texts;

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
};

std::function<void(QWidget*)> pressButton(QMessageBox::StandardButton which) {
    return [which](QWidget* dialog) { qobject_cast<QMessageBox*>(dialog)->button(which)->click(); };
}

// Presses the button of a message box that reads `text`.
std::function<void(QWidget*)> pressButton(const QString& text) {
    return [text](QWidget* dialog) {
        for (QAbstractButton* button : qobject_cast<QMessageBox*>(dialog)->buttons()) {
            if (button->text() == text)
                return button->click();
        }
        qFatal("no button %s", qPrintable(text));
    };
}

// The tooltip a grid shows when the pointer rests on a cell; empty when it shows none.
QString toolTipAt(QTableView* grid, const QModelIndex& cell) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }))
        qFatal("a tooltip stays up");
    grid->scrollTo(cell);
    const QPoint at = grid->visualRect(cell).center();
    QHelpEvent event(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    return QToolTip::text();
}

// Drags `data` over `target` and drops it there, as the desktop does; the drop reaches the
// widget only when it let the drag in. Returns whether it did.
bool dropOn(QWidget* target, const QMimeData& data) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted();
}

std::unique_ptr<QMimeData> localFiles(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// A file as the list of recent files shows it.
QString listed(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QStringList itemTexts(QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// The path as the file system names it, for paths written in either separators.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

public slots:
    // Stands in for the desktop's browser.
    void openedByDesktop(const QUrl& url) { openedUrls.append(url.toString()); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTheControlsWithTheirNamesAndTexts();
    void startSequence_data();
    void startSequence();
    void operatorImportsSelectsAndClears();
    void failureOfAnOperationIsShownAndTheProgramGoesOn();
    void fileDialogSetsOrKeepsThePath();
    void importRunsOnAWorkerOnceAndCanBeCancelled();
    void closingWhileAnOperationRunsCancelsIt();
    void checkTintsTheRowsWithAProblem();
    void checkCanBeCancelled();
    void secondExportAsksAndTheJournalListsAndWithdraws();
    void correctionsGoOnlyWhenTheOperatorSaysSo();
    void gridKeepsTheNumberInViewAndShowsCutText();
    void valuesComeBackInTheNextWindow();
    void valuesThatNoLongerFitAreDropped();
    void droppedFilesAreImportedByTheirHeader();
    void droppedTextOrLinkIsRefused();
    void summaryShowsTheSelectionWithBarsAndSavesIt();
    void captionClickSortsAndARenderKeepsTheOrder();
    void searchFieldShowsTheRecordsHoldingTheText();
    void ctrlCCopiesTheSelectedBlockAsTabSeparatedLines();
    void rightClickMenuSortsAndSearches();
    void f8GoesToTheNextRecordWithAProblem();
    void statusLineTellsEachOutcomeAndTheLogComesForwardOnlyOnAnError();
    void logIsReadOnlyWrapsAndCopies();
    void openButtonsOpenWhatWasWritten();
    void unCheckedRecordsAreOfferedACheckBeforeExport();
    void keysSwitchTabsAndLeaveGridsFromAnywhere();
    void keysPressButtonsAndOpenTheFileDialogAndHelp();
    void mnemonicsDifferOnEveryTabAndTheGuideIsOnTheAboutTab();
    void captionsReadAsShown_data();
    void captionsReadAsShown();
    // Last: the Russian translations it installs stay for the rest of the run.
    void newOperatorFindsEverythingInRussianAndWithinReach();

private:
    // A window over a fresh session working in a temporary program folder; its update check
    // asks `updateEndpoint` and gives up after `updateTimeoutMs`.
    void openWindow(const QString& updateEndpoint, bool withReferences, int updateTimeoutMs = 60000);
    template <class Widget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    void waitForStart();
    // A window with the references over the sample, imported and completed from the references.
    void openWindowOnEnrichedSample();
    // Clicks a button and waits until the operation it started has ended.
    void clickAndWait(const char* name);
    // Clicks the package export, answers «Выгрузить без проверки» if asked, and waits until the
    // journal was asked and the export has ended.
    void exportAndWait();
    // A larger copy of the sample, so that the import has progress steps to stop at.
    QString largeSample();
    // The storage grid in front, on the sample imported and completed.
    QTableView* storageGridOnSample();
    // The status line's text and whether it is red.
    QString statusText() const { return control<QLabel>("L_Status")->text(); }
    bool statusIsRed() const {
        return control<QLabel>("L_Status")->palette().color(QPalette::WindowText) == QColor(Qt::red);
    }
    QString currentTab() const { return control<QTabWidget>("PC_data")->currentWidget()->objectName(); }
    // Shows the tab and makes the window active, so that keys reach it as the operator's do.
    void showTab(const char* name);
    // The local path the desktop was last asked to open.
    QString lastOpenedPath() const { return QUrl(openedUrls.value(openedUrls.size() - 1)).toLocalFile(); }

    // Closes the window and opens a new one over a new session, on the same settings.
    void reopenWindow();
    // The program's settings, as the window reads and writes them.
    static QSettings settings();

    std::unique_ptr<QTemporaryDir> settingsHome;
    QStringList openedUrls;
    bool updateFinished = false;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<LocalHttpServer> server;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<gui::MainWindow> window;
};

// The window keeps its values in the user's profile: the tests keep theirs in a folder of their own.
void WindowTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    settingsHome = std::make_unique<QTemporaryDir>();
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settingsHome->path());
}

QSettings WindowTest::settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, appName.toString(), appName.toString());
}

void WindowTest::init() {
    // Every case starts without the values an earlier one left.
    settings().clear();
    openedUrls.clear();
    home = std::make_unique<QTemporaryDir>();
    server = std::make_unique<LocalHttpServer>();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openedByDesktop");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openedByDesktop");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedByDesktop");
}

void WindowTest::cleanup() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    window.reset();
    session.reset();
    server.reset();
    home.reset();
}

void WindowTest::openWindow(const QString& updateEndpoint, bool withReferences, int updateTimeoutMs) {
    if (withReferences) {
        for (const QString& name :
             {QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx"), QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx")})
            QVERIFY(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + name, home->filePath(name)));
    }
    session = std::make_unique<session::Session>(home->path());
    window = std::make_unique<gui::MainWindow>(*session);
    // The window asks for updates only once its start sequence runs, after it is shown.
    auto* updateChecker = window->findChild<update::UpdateChecker*>();
    QVERIFY(updateChecker);
    updateChecker->setEndpoint(updateEndpoint);
    updateChecker->setTimeoutMs(updateTimeoutMs);
    updateFinished = false;
    connect(updateChecker, &update::UpdateChecker::finished, this, [this] { updateFinished = true; });
    window->show();
}

// The start sequence has run and the update check is over. A loaded machine (Wine on a busy CI
// runner) may take far longer than QTRY's five seconds; the bound only stops a hang.
void WindowTest::waitForStart() {
    QTRY_VERIFY_WITH_TIMEOUT(updateFinished, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!control<QLabel>("L_SelectData_StatLabel")->text().isEmpty(), 60000);
}

void WindowTest::openWindowOnEnrichedSample() {
    openWindow(QString(), true);
    waitForStart();
    control<QLineEdit>("E_ImportCsv1_openFile")
        ->setText(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"));
    clickAndWait("B_ImportCsv1_run");
    clickAndWait("B_addSprInfo");
}

void WindowTest::clickAndWait(const char* name) {
    QSignalSpy finished(window->findChild<session::OperationRunner*>(), &session::OperationRunner::finished);
    control<QPushButton>(name)->click();
    QVERIFY(finished.wait(30000));
}

void WindowTest::exportAndWait() {
    DialogAnswerer unchecked(pressButton(QStringLiteral("Выгрузить без проверки")),
                             QStringLiteral("checkFirstQuestion"));
    QSignalSpy finished(window->findChild<session::OperationRunner*>(), &session::OperationRunner::finished);
    control<QPushButton>("B_exportSelectDataToCSFile")->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
}

QString WindowTest::largeSample() {
    QFile sample(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"));
    if (!sample.open(QIODevice::ReadOnly))
        qFatal("no sample");
    const QList<QByteArray> lines = sample.readAll().split('\n');
    QByteArray text = lines.first() + '\n';
    for (int i = 0; i < 5000; ++i)
        text += lines.at(1 + i % (lines.size() - 2)) + '\n';
    QFile large(home->filePath(QStringLiteral("large.csv")));
    if (!large.open(QIODevice::WriteOnly) || large.write(text) != text.size())
        qFatal("cannot write large.csv");
    return large.fileName();
}

void WindowTest::showsTheControlsWithTheirNamesAndTexts() {
    openWindow(QString(), false);
    QCOMPARE(window->windowTitle(), QStringLiteral("Тарволин Версия: 1.2"));
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(window->font().pixelSize(), 13);

    auto* tabs = control<QTabWidget>("PC_data");
    const QStringList captions = {QStringLiteral("Логи"),
                                  QStringLiteral("Все записи"),
                                  QStringLiteral("Выборка записей"),
                                  QStringLiteral("Сводка"),
                                  QStringLiteral("Импорт данных"),
                                  QStringLiteral("Обработка данных"),
                                  QStringLiteral("Экспорт данных"),
                                  QStringLiteral("Журнал выгрузок"),
                                  QStringLiteral("О программе")};
    const QStringList names = {
        QStringLiteral("TS_Log"),     QStringLiteral("TS_StorageData"),   QStringLiteral("TS_SelectData"),
        QStringLiteral("TS_Summary"), QStringLiteral("TS_Import"),        QStringLiteral("TS_Processing"),
        QStringLiteral("TS_Export"),  QStringLiteral("TS_ExportJournal"), QStringLiteral("TS_About")};
    QCOMPARE(tabs->count(), captions.size());
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->tabText(i), captions[i]);
        QCOMPARE(tabs->widget(i)->objectName(), names[i]);
    }
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TS_Log"));

    const struct {
        const char* name;
        QString text;
    } buttons[] = {
        {"B_ImportCsv1_openFile", QStringLiteral("Открыть")},
        {"B_ImportCsv1_run", QStringLiteral("Импортировать")},
        {"BitBtn4", QStringLiteral("Открыть")},
        {"BitBtn3", QStringLiteral("Импортировать")},
        {"B_addSprInfo", QStringLiteral("Добавить данные из справочников")},
        {"BitBtn2", QStringLiteral("Добавить записи в выборку")},
        {"BitBtn1", QStringLiteral("Отчистить выборку записей")},
        {"B_exportSelectDataToCSFile", QStringLiteral("Выгрузить выбранные записи в пакет")},
        {"B_exportSelectDataTo5Xlsx", QStringLiteral("Выгрузить выбранные записи в шаблон региональных мер")},
        {"B_OpenOffSite", QStringLiteral("Открыть сайт")}};
    for (const auto& button : buttons)
        QCOMPARE(gui::withoutMnemonic(control<QPushButton>(button.name)->text()), button.text);

    for (const char* name :
         {"E_ImportCsv1_openFile", "E_ImportCsv2_openFile", "E_filter_SNILS", "E_ExportKodPIRuv"})
        QVERIFY(control<QLineEdit>(name)->text().isEmpty());
    QCOMPARE(control<QLineEdit>("E_ExportKodRegiona")->text(), QStringLiteral("29"));
    for (const char* name : {"CB_filter_ONMSZ", "CB_filter_Mera"}) {
        QVERIFY(control<QComboBox>(name)->isEditable());
        QCOMPARE(control<QComboBox>(name)->currentText(), QStringLiteral("Все"));
    }
    QVERIFY(control<QRadioButton>("RB_export_summ4")->isChecked());
    QCOMPARE(gui::withoutMnemonic(control<QRadioButton>("RB_export_summ2")->text()),
             QStringLiteral("Ставить сумму-эквивалнет"));

    QCOMPARE(control<QLabel>("L_About_version")->text(), QStringLiteral("Версия программы: 1.2"));
    QCOMPARE(control<QLabel>("L_About_dataBuild")->text(), QStringLiteral("Дата сборки: 09.12.2026"));
    QVERIFY(control<QLabel>("L_About_contacts")->text().contains(u'\n'));
    QCOMPARE(control<QLabel>("L_Progress")->text(), QStringLiteral("Индикатор процесса выполнения"));

    QVERIFY(!control<QGroupBox>("GroupBox7")->isHidden());
    QVERIFY(control<QWidget>("P_Progress")->isHidden());
    QVERIFY(control<QPlainTextEdit>("M_Log")->isReadOnly());

    QCOMPARE(control<QFileDialog>("OD_ImportCsv1_openFile")->nameFilters(),
             QStringList{QStringLiteral("CSV файлы (*.csv)")});
    QCOMPARE(control<QFileDialog>("OD_ImportCsv2_openFile")->nameFilters(),
             QStringList{QStringLiteral("All Files (*)")});

    // Blank until the start sequence draws them.
    for (const char* name : {"SG_StorageData", "SG_SelectData"}) {
        QCOMPARE(control<QTableView>(name)->model()->rowCount(), 0);
        QVERIFY(control<QTableView>(name)->horizontalHeader()->isHidden());
    }
}

void WindowTest::startSequence_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QMessageBox::StandardButton>("reply");
    QTest::addColumn<int>("offers");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("stillOpen");

    const QByteArray web = "https://tarvolin.example.ru/download";
    QTest::newRow("current version") << updateDocument(appVersion.toUtf8(), web) << false
                                     << QMessageBox::Cancel << 0 << QStringList{} << true;
    QTest::newRow("older version, cancelled")
        << updateDocument("1.1", web) << false << QMessageBox::Cancel << 1 << QStringList{} << true;
    QTest::newRow("newer version, accepted") << updateDocument("1.3", web) << false << QMessageBox::Ok << 1
                                             << QStringList{QString::fromLatin1(web)} << false;
    QTest::newRow("file address refused") << updateDocument("1.3", "file:///tmp/setup.sh") << false
                                          << QMessageBox::Ok << 1 << QStringList{} << true;
    QTest::newRow("not json") << QByteArray("<html>") << false << QMessageBox::Ok << 0 << QStringList{}
                              << true;
    QTest::newRow("no answer") << QByteArray() << true << QMessageBox::Ok << 0 << QStringList{} << true;
}

// Whatever the update endpoint does, the start goes on to the references and the grids.
void WindowTest::startSequence() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, silent);
    QFETCH(QMessageBox::StandardButton, reply);
    QFETCH(int, offers);
    QFETCH(QStringList, opened);
    QFETCH(bool, stillOpen);

    server->answer("/run.php",
                   silent ? LocalHttpServer::Answer::silence() : LocalHttpServer::Answer::json(answer));
    DialogAnswerer answerer(pressButton(reply));
    // Only the silent server is to run into the deadline, so it alone gets a short one: an answer
    // on a loaded machine may take longer than that to arrive.
    openWindow(server->url(QStringLiteral("/run.php")), true, silent ? 300 : 60000);
    waitForStart();

    const QString mainDir = QDir::toNativeSeparators(home->path()) + QDir::separator();
    const QString rule(114, u'-');
    const QStringList startBlock = {
        QString(),
        rule,
        QStringLiteral("Определение стартовых параметров"),
        rule,
        QStringLiteral("Папка приложения: ") + mainDir,
        QStringLiteral("Путь к справочнику организаций: ") + mainDir +
            QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx"),
        QStringLiteral("Путь к справочнику мер: ") + mainDir + QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx"),
        QStringLiteral("Путь куда будут выгружаться экспортируемые файлы: ") + mainDir +
            QStringLiteral("Выгрузки данных") + QDir::separator(),
        QStringLiteral("Журнал выгрузок: ") + mainDir + QStringLiteral("Журнал выгрузок.sqlite")};
    QCOMPARE(session->log().lines().mid(0, startBlock.size()), startBlock);
    QCOMPARE(session->log().lines().at(startBlock.size() + 1), QString()); // the references follow at once
    QCOMPARE(session->log().lines().at(startBlock.size() + 3), referencesHeading);

    QTRY_COMPARE(answerer.texts.size(), offers);
    QCOMPARE(openedUrls, opened);
    QCOMPARE(window->isVisible(), stillOpen);

    // The references were loaded and the grids drawn.
    QVERIFY(control<QComboBox>("CB_filter_ONMSZ")->count() > 1);
    QCOMPARE(control<QComboBox>("CB_filter_ONMSZ")->itemText(0), QStringLiteral("Все"));
    QVERIFY(!control<QTableView>("SG_StorageData")->horizontalHeader()->isHidden());
    QCOMPARE(control<QLabel>("L_StorageData_StatLabel")->text(), QStringLiteral("Всего записей: 0"));

    // The log shows every line, scrolled to its end.
    auto* log = control<QPlainTextEdit>("M_Log");
    QCOMPARE(log->toPlainText().split(u'\n'), session->log().lines());
    QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
}

void WindowTest::operatorImportsSelectsAndClears() {
    openWindow(QString(), true);
    waitForStart();
    auto* storageGrid = control<QTableView>("SG_StorageData");
    auto* selectGrid = control<QTableView>("SG_SelectData");
    QAbstractItemModelTester storageTester(storageGrid->model());
    QAbstractItemModelTester selectTester(selectGrid->model());

    // The import shows its progress panel while it runs, and hides it after.
    QList<bool> panelShown;
    const auto notePanel = [&] { panelShown.append(control<QWidget>("P_Progress")->isVisible()); };
    connect(&session->progress(), &base::Progress::started, this, notePanel);
    connect(&session->progress(), &base::Progress::stepped, this, notePanel);
    control<QLineEdit>("E_ImportCsv1_openFile")
        ->setText(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"));
    clickAndWait("B_ImportCsv1_run");
    QVERIFY(!panelShown.isEmpty());
    QVERIFY(!panelShown.contains(false));
    QVERIFY(control<QWidget>("P_Progress")->isHidden());

    const int records = session->storage().rowCount();
    QVERIFY(records > 1);
    QCOMPARE(storageGrid->model()->rowCount(), records);
    QCOMPARE(control<QLabel>("L_StorageData_StatLabel")->text(),
             QStringLiteral("Всего записей: %1").arg(records));
    QVERIFY(storageGrid->horizontalHeader()->styleSheet().contains(QStringLiteral("rgb(255, 169, 92)")));
    QCOMPARE(storageGrid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(selectGrid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(storageGrid->columnWidth(41), 490);
    QCOMPARE(storageGrid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The enrichment fills the names the organisation filter compares with.
    clickAndWait("B_addSprInfo");
    const QString organisation = session->storage().cell(0, Col_ONMSZ_sprOrg_name);
    QVERIFY(!organisation.isEmpty());
    auto* organisations = control<QComboBox>("CB_filter_ONMSZ");
    organisations->setCurrentIndex(organisations->findText(organisation));
    clickAndWait("BitBtn2");
    int sameOrganisation = 0;
    for (int i = 0; i < records; ++i)
        sameOrganisation += session->storage().cell(i, Col_ONMSZ_sprOrg_name) == organisation ? 1 : 0;
    QVERIFY(sameOrganisation > 0 && sameOrganisation < records);
    QCOMPARE(selectGrid->model()->rowCount(), sameOrganisation);

    // The export writes the selection with the supplier code typed on the export tab.
    control<QLineEdit>("E_ExportKodPIRuv")->setText(QStringLiteral("1234"));
    exportAndWait();
    QCOMPARE(QDir(session->folder().exportDir).entryList(QDir::Files).size(), 1);
    clickAndWait("BitBtn1");
    organisations->setEditText(QStringLiteral("Все"));

    // The filter is read from the control when the button is pressed.
    const QString snils = session->storage().cell(0, Col_Poluchatel_SNILS);
    control<QLineEdit>("E_filter_SNILS")->setText(snils);
    clickAndWait("BitBtn2");
    const int matching = session->selection().rowCount();
    QVERIFY(matching > 0 && matching < records);
    QCOMPARE(selectGrid->model()->rowCount(), matching);
    QCOMPARE(selectGrid->model()->index(0, Col_Poluchatel_SNILS).data().toString(), snils);
    QCOMPARE(control<QLabel>("L_SelectData_StatLabel")->text(),
             QStringLiteral("Всего записей: %1").arg(matching));

    control<QTabWidget>("PC_data")->setCurrentIndex(2);
    control<QLineEdit>("E_filter_SNILS")->clear();
    clickAndWait("BitBtn2");
    QCOMPARE(selectGrid->model()->rowCount(), records); // each record once
    QCOMPARE(control<QTabWidget>("PC_data")->currentWidget()->objectName(), QStringLiteral("TS_SelectData"));

    // After the selection shrank, nothing of the longer one is left in the grid.
    clickAndWait("BitBtn1");
    QCOMPARE(selectGrid->model()->rowCount(), 0);
    QCOMPARE(control<QLabel>("L_SelectData_StatLabel")->text(), QStringLiteral("Всего записей: 0"));
    QVERIFY(selectGrid->horizontalHeader()->styleSheet().isEmpty());
    QVERIFY(!selectGrid->horizontalHeader()->isHidden());
    QCOMPARE(session->log().lines().last(), QStringLiteral("Выборка записей очищена"));
}

void WindowTest::failureOfAnOperationIsShownAndTheProgramGoesOn() {
    openWindow(QString(), false);
    waitForStart();
    // A failure raised inside the selection, as a full disk or a broken file would raise it.
    const QMetaObject::Connection failing = connect(
        session.get(), &session::Session::selectionChanged, this,
        [] { throw base::OperationError(QStringLiteral("Не удалось записать файл")); }, Qt::DirectConnection);
    DialogAnswerer answerer(pressButton(QMessageBox::Ok));
    clickAndWait("BitBtn2");
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("Не удалось записать файл")});
    QVERIFY2(statusText().endsWith(QStringLiteral(". Ошибка: Не удалось записать файл")),
             qPrintable(statusText()));
    QVERIFY(statusIsRed());

    disconnect(failing);
    clickAndWait("BitBtn1");
    QCOMPARE(session->log().lines().last(), QStringLiteral("Выборка записей очищена"));
    QVERIFY(window->isVisible());
}

// Records sent before go again only when the operator says so; «Нет» is the default answer. The
// journal tab lists the packages and marks one rejected on the operator's word.
void WindowTest::secondExportAsksAndTheJournalListsAndWithdraws() {
    openWindowOnEnrichedSample();
    const auto exportedFiles = [this] { return QDir(session->folder().exportDir).entryList(QDir::Files); };
    clickAndWait("BitBtn2");
    control<QLineEdit>("E_ExportKodPIRuv")->setText(QStringLiteral("1234"));
    exportAndWait();
    QCOMPARE(exportedFiles().size(), 1);
    const QString first = exportedFiles().first();
    const int sent = session->selection().rowCount() - 4; // the sample's four unknown records stay out

    clickAndWait("BitBtn2");
    {
        DialogAnswerer refuse(
            [](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                box->button(QMessageBox::No)->click();
            },
            QStringLiteral("resendQuestion"));
        exportAndWait();
        const QString question = refuse.texts.value(0);
        QVERIFY2(question.startsWith(QString::number(sent) +
                                     QStringLiteral(" записей уже выгружались (пакет ") + first +
                                     QStringLiteral(", дата ")),
                 qPrintable(question));
        QVERIFY(question.endsWith(QStringLiteral("). Выгрузить их повторно?")));
    }
    QCOMPARE(exportedFiles().size(), 1);
    {
        DialogAnswerer resend(pressButton(QMessageBox::Yes), QStringLiteral("resendQuestion"));
        exportAndWait();
    }
    QCOMPARE(exportedFiles().size(), 2);

    auto* tabs = control<QTabWidget>("PC_data");
    auto* journal = control<QTableWidget>("SG_ExportJournal");
    tabs->setCurrentWidget(control<QWidget>("TS_ExportJournal"));
    QTRY_COMPARE(journal->rowCount(), 2);
    QCOMPARE(journal->item(1, 1)->text(), first);
    QCOMPARE(journal->item(1, 7)->text(), QStringLiteral("выгружен"));
    journal->selectRow(1);
    {
        DialogAnswerer confirm(pressButton(QMessageBox::Yes));
        QSignalSpy finished(window->findChild<session::OperationRunner*>(),
                            &session::OperationRunner::finished);
        control<QPushButton>("B_ExportJournal_withdraw")->click();
        QTRY_COMPARE(finished.size(), 2); // the withdrawal, then the list read anew
    }
    QVERIFY(journal->item(1, 7)->text().startsWith(QStringLiteral("отклонён ")));
    QCOMPARE(tabs->currentWidget(), control<QWidget>("TS_ExportJournal"));
}

// Records that correct the sum of records sent before (8 of the sample's 10 of 1234,50 went out)
// are asked about after the records sent before: «Нет», the default, holds them back; «Да» sends
// them.
void WindowTest::correctionsGoOnlyWhenTheOperatorSaysSo() {
    openWindowOnEnrichedSample();
    const auto exportedFiles = [this] { return QDir(session->folder().exportDir).entryList(QDir::Files); };
    clickAndWait("BitBtn2");
    control<QLineEdit>("E_ExportKodPIRuv")->setText(QStringLiteral("1234"));
    exportAndWait();
    QCOMPARE(exportedFiles().size(), 1);
    const QString first = exportedFiles().first();

    QFile sample(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QFile corrected(home->filePath(QStringLiteral("Исправленные суммы.csv")));
    QVERIFY(corrected.open(QIODevice::WriteOnly));
    corrected.write(sample.readAll().replace(";1234,50;01;1234,50", ";1300,00;01;1300,00"));
    corrected.close();
    control<QLineEdit>("E_ImportCsv1_openFile")->setText(corrected.fileName());
    clickAndWait("B_ImportCsv1_run");
    clickAndWait("B_addSprInfo");
    clickAndWait("BitBtn2");
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        DialogAnswerer notAgain(pressButton(QMessageBox::No), QStringLiteral("resendQuestion"));
        DialogAnswerer corrections(
            [answer](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                box->button(answer)->click();
            },
            QStringLiteral("correctionsQuestion"));
        exportAndWait();
        QCOMPARE(corrections.texts.size(), 1);
        QVERIFY2(
            corrections.texts[0].startsWith(QStringLiteral("8 записей исправляют уже выгруженные (пакет ") +
                                            first + QStringLiteral(", дата ")),
            qPrintable(corrections.texts[0]));
        QVERIFY(corrections.texts[0].endsWith(QStringLiteral("). Выгрузить исправления?")));
        QCOMPARE(exportedFiles().size(), answer == QMessageBox::Yes ? 2 : 1);
    }
    const QString sentLine = session->log().lines().filter(QStringLiteral("Записи исправляют")).last();
    QVERIFY2(sentLine.contains(QStringLiteral("выгружены повторно по решению оператора")),
             qPrintable(sentLine));
    QVERIFY(sentLine.contains(QStringLiteral("сумма 1234,50 → 1300,00")));
}

void WindowTest::fileDialogSetsOrKeepsThePath() {
    openWindow(QString(), false);
    // The platform's own dialog is no widget the test can answer.
    control<QFileDialog>("OD_ImportCsv1_openFile")->setOption(QFileDialog::DontUseNativeDialog);
    auto* path = control<QLineEdit>("E_ImportCsv1_openFile");
    path->setText(QStringLiteral("C:\\Данные\\прежний.csv"));
    {
        DialogAnswerer cancel([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
        control<QPushButton>("B_ImportCsv1_openFile")->click();
    }
    QCOMPARE(path->text(), QStringLiteral("C:\\Данные\\прежний.csv"));

    const QString chosen = QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv");
    {
        DialogAnswerer choose([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->setDirectory(QFileInfo(chosen).absolutePath());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QFileInfo(chosen).fileName());
            static_cast<QDialog*>(files)->accept();
        });
        control<QPushButton>("B_ImportCsv1_openFile")->click();
    }
    QCOMPARE(path->text(), QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
}

// Qt's own buttons speak Russian; Enter in the path field imports; the regional export is on
// the export tab and the log names every workbook it wrote.
void WindowTest::newOperatorFindsEverythingInRussianAndWithinReach() {
    QVERIFY(!gui::installQtTranslations(*qApp).isEmpty());
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    openWindow(QString(), true);
    QVERIFY(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/Шаб_5мер.xlsx"),
                        home->filePath(QStringLiteral("Шаб_5мер.xlsx"))));
    waitForStart();
    QVERIFY(!window->windowIcon().isNull());

    auto* path = control<QLineEdit>("E_ImportCsv1_openFile");
    path->setText(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"));
    QSignalSpy finished(window->findChild<session::OperationRunner*>(), &session::OperationRunner::finished);
    QTest::keyClick(path, Qt::Key_Return);
    QVERIFY(finished.wait(30000));
    QVERIFY(session->storage().rowCount() > 0);

    clickAndWait("B_addSprInfo");
    clickAndWait("BitBtn2");
    control<QTabWidget>("PC_data")->setCurrentWidget(control<QWidget>("TS_Export"));
    QVERIFY(control<QGroupBox>("GroupBox7")->isVisibleTo(window.get()));
    control<QLineEdit>("E_ExportKodRegiona")->setText(QStringLiteral("29"));
    control<QRadioButton>("RB_export_summ1")->setChecked(true);
    const int errorsBefore = session->log().errorCount();
    {
        DialogAnswerer unchecked(pressButton(QStringLiteral("Выгрузить без проверки")),
                                 QStringLiteral("checkFirstQuestion"));
        clickAndWait("B_exportSelectDataTo5Xlsx");
    }
    QCOMPARE(session->log().errorCount(), errorsBefore);

    const QStringList lines = session->log().lines();
    const QString folderPrefix = QStringLiteral("Папка выгрузки: ");
    const QString filePrefix = QStringLiteral("Файл выгрузки: ");
    const auto folderLine = std::find_if(lines.begin(), lines.end(),
                                         [&](const QString& l) { return l.startsWith(folderPrefix); });
    QVERIFY(folderLine != lines.end());
    QVERIFY(QFileInfo(folderLine->mid(folderPrefix.size())).isDir());
    int workbooks = 0;
    for (auto line = folderLine + 1; line != lines.end() && line->startsWith(filePrefix); ++line, ++workbooks)
        QVERIFY2(QFileInfo(line->mid(filePrefix.size())).isFile(), qPrintable(*line));
    QVERIFY(workbooks > 0);
}

// Rows of records with a problem are tinted in both grids, with the problem as their tooltip,
// until the tables change: rows with an error in one tint, rows with warnings alone in another.
// In the sample, the records of organisation 9999 have an error; the record of the second file
// has warnings alone.
void WindowTest::checkTintsTheRowsWithAProblem() {
    openWindow(QString(), true);
    waitForStart();
    QAbstractItemModel* storage = control<QTableView>("SG_StorageData")->model();
    QAbstractItemModel* selection = control<QTableView>("SG_SelectData")->model();
    const auto tinted = [](QAbstractItemModel* model) {
        QList<int> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->data(model->index(row, 3), Qt::BackgroundRole).isValid())
                rows.append(row);
        }
        return rows;
    };
    const auto tintOf = [](QAbstractItemModel* model, int row) {
        return model->data(model->index(row, 3), Qt::BackgroundRole).value<QColor>();
    };
    QList<int> unknownOrganisation;
    const auto findUnknownOrganisation = [&] {
        for (int row = 0; row < storage->rowCount(); ++row) {
            if (storage->data(storage->index(row, Col_ONMSZ_EGISSO_KodONMSZ)).toString() == u"9999"_qs)
                unknownOrganisation.append(row);
        }
    };

    control<QLineEdit>("E_ImportCsv1_openFile")
        ->setText(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"));
    clickAndWait("B_ImportCsv1_run");
    control<QLineEdit>("E_ImportCsv1_openFile")
        ->setText(QStringLiteral(TARVOLIN_FIXTURES "/check/warnings.csv"));
    clickAndWait("B_ImportCsv1_run");
    clickAndWait("B_addSprInfo");
    clickAndWait("B_checkRecords");
    QTRY_VERIFY(!tinted(storage).isEmpty());
    findUnknownOrganisation();
    QVERIFY(!unknownOrganisation.isEmpty());
    const int warned = storage->rowCount() - 1;
    QCOMPARE(tinted(storage), unknownOrganisation + QList<int>{warned});
    const int first = unknownOrganisation.first();
    QVERIFY(storage->data(storage->index(first, 0), Qt::ToolTipRole)
                .toString()
                .contains(u"ОНМСЗ_ЕГИССО_КодОНМСЗ: организация не найдена в справочнике"_qs));
    QVERIFY(storage->data(storage->index(warned, 0), Qt::ToolTipRole)
                .toString()
                .contains(u"Получатель_Пол: пол не Male и не Female"_qs));
    QVERIFY(tintOf(storage, first).isValid() && tintOf(storage, warned).isValid());
    QVERIFY(tintOf(storage, first) != tintOf(storage, warned));
    QCOMPARE(tintOf(storage, unknownOrganisation.last()), tintOf(storage, first));
    QVERIFY(!storage->data(storage->index(first == 0 ? 1 : 0, 0), Qt::ToolTipRole).isValid());

    // Selecting changes the selection: the marks go; a check of the selection tints it too.
    clickAndWait("BitBtn2");
    QTRY_COMPARE(selection->rowCount(), storage->rowCount());
    QVERIFY(tinted(storage).isEmpty());
    clickAndWait("B_checkRecords");
    QTRY_COMPARE(tinted(selection), unknownOrganisation + QList<int>{warned});
    QCOMPARE(tintOf(selection, warned), tintOf(storage, warned));
    QCOMPARE(tinted(storage), unknownOrganisation + QList<int>{warned});
}

// "Отменить" stops a check: its log says so, no report is written and no row is tinted.
void WindowTest::checkCanBeCancelled() {
    openWindowOnEnrichedSample();

    control<QTabWidget>("PC_data")->setCurrentWidget(control<QWidget>("TS_Processing"));
    // The worker is held at the first log line of the check until cancel is pressed.
    WorkerHold hold(&session->log(), &base::Log::lineAdded);
    QSignalSpy finished(window->findChild<session::OperationRunner*>(), &session::OperationRunner::finished);
    control<QPushButton>("B_checkRecords")->click();
    QVERIFY(hold.reached());
    QVERIFY(control<QPushButton>("B_Progress_cancel")->isVisible());
    control<QPushButton>("B_Progress_cancel")->click();
    hold.release();
    QVERIFY(finished.wait(30000));

    QCOMPARE(session->log().lines().last(),
             QStringLiteral("Проверка отменена оператором, отчёт о проверке не оставлен"));
    QCOMPARE(control<QTabWidget>("PC_data")->currentWidget()->objectName(), QStringLiteral("TS_Processing"));
    QVERIFY(control<QLabel>("L_Status")->text().contains(QStringLiteral(" — отменено, ")));
    QVERIFY(QDir(home->filePath(QStringLiteral("Выгрузки данных")))
                .entryList(QDir::Files | QDir::Hidden)
                .isEmpty());
    QAbstractItemModel* storage = control<QTableView>("SG_StorageData")->model();
    for (int row = 0; row < storage->rowCount(); ++row)
        QVERIFY(!storage->data(storage->index(row, 3), Qt::BackgroundRole).isValid());
}

// Scrolled right and down, the grid still shows the numbers of the records in view, and clicking
// one selects its record without scrolling back. A cell whose text is cut shows it whole as its
// tooltip, unless the record has a problem: that note wins.
void WindowTest::gridKeepsTheNumberInViewAndShowsCutText() {
    openWindowOnEnrichedSample();
    clickAndWait("B_checkRecords");
    control<QTabWidget>("PC_data")->setCurrentWidget(control<QWidget>("TS_StorageData"));
    auto* grid = control<QTableView>("SG_StorageData");
    QAbstractItemModel* model = grid->model();
    auto* numbers = grid->findChild<QTableView*>();
    QVERIFY(numbers);
    QScrollBar* across = grid->horizontalScrollBar();
    QScrollBar* down = grid->verticalScrollBar();
    QTRY_VERIFY(across->maximum() > 0 && down->maximum() > 0);

    across->setValue(across->maximum());
    down->setValue(down->maximum());
    QVERIFY(grid->columnViewportPosition(Col_NomerZapisi) < 0);
    const QPoint firstCell = grid->viewport()->geometry().topLeft() + QPoint(5, 5);
    QCOMPARE(grid->childAt(firstCell), numbers->viewport());
    const QModelIndex topNumber = model->index(grid->rowAt(5), Col_NomerZapisi);
    QVERIFY(topNumber.row() > 0);
    QCOMPARE(numbers->indexAt(QPoint(5, 5)), topNumber);
    QCOMPARE(numbers->rowViewportPosition(topNumber.row()), grid->rowViewportPosition(topNumber.row()));
    QCOMPARE(numbers->horizontalHeader()->height(), grid->horizontalHeader()->height());
    QCOMPARE(numbers->horizontalHeader()->styleSheet(), grid->horizontalHeader()->styleSheet());

    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(grid->selectionModel()->isSelected(topNumber));
    QCOMPARE(across->value(), across->maximum());
    // The next cell comes out from under the numbers; their width follows the grid's column.
    grid->scrollTo(topNumber.siblingAtColumn(Col_NomerZapisi + 1));
    QCOMPARE(grid->columnViewportPosition(Col_NomerZapisi + 1), numbers->width());
    grid->setColumnWidth(Col_NomerZapisi, 150);
    QCOMPARE(numbers->width(), 150);

    // A row without a note: a cell far wider than its column and one far narrower.
    QList<int> noted;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Qt::ToolTipRole).isValid())
            noted.append(row);
    }
    QVERIFY(!noted.isEmpty() && noted.size() < model->rowCount());
    int plainRow = 0;
    while (noted.contains(plainRow))
        ++plainRow;
    const QFontMetrics metrics(grid->font());
    QModelIndex cut;
    QModelIndex fits;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex cell = model->index(plainRow, column);
        const int textWidth = metrics.horizontalAdvance(cell.data().toString());
        if (!cut.isValid() && textWidth > grid->columnWidth(column) + 20)
            cut = cell;
        if (!fits.isValid() && textWidth > 0 && textWidth < grid->columnWidth(column) / 2)
            fits = cell;
    }
    QVERIFY(cut.isValid() && fits.isValid());
    QCOMPARE(toolTipAt(grid, cut), cut.data().toString());
    QCOMPARE(toolTipAt(grid, fits), QString());
    const QModelIndex notedCut = model->index(noted.first(), cut.column());
    QCOMPARE(toolTipAt(grid, notedCut), notedCut.data(Qt::ToolTipRole).toString());
}

// While an import runs the window goes on turning its event loop, every operation control is
// disabled, a second click is dropped, and cancel leaves storage as it was.
void WindowTest::importRunsOnAWorkerOnceAndCanBeCancelled() {
    openWindow(QString(), true);
    waitForStart();
    const QString path = largeSample();
    control<QLineEdit>("E_ImportCsv1_openFile")->setText(path);
    clickAndWait("B_ImportCsv1_run");
    const int records = session->storage().rowCount();
    QVERIFY(records > 1000);

    // The worker is held at a progress step of the next import until the test lets it go on.
    WorkerHold hold(&session->progress(), &base::Progress::stepped);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(10);

    QFile::copy(path, home->filePath(QStringLiteral("second.csv")));
    QFile second(home->filePath(QStringLiteral("second.csv")));
    QVERIFY(second.open(QIODevice::Append) && second.write("\n") == 1);
    second.close();
    control<QLineEdit>("E_ImportCsv1_openFile")->setText(second.fileName());
    control<QTabWidget>("PC_data")->setCurrentWidget(control<QWidget>("TS_Import"));
    QSignalSpy finished(window->findChild<session::OperationRunner*>(), &session::OperationRunner::finished);
    control<QPushButton>("B_ImportCsv1_run")->click();
    QVERIFY(hold.reached());
    QTRY_VERIFY(ticks >= 5);
    for (const char* name : {"B_ImportCsv1_run", "BitBtn3", "B_addSprInfo", "BitBtn2", "BitBtn1",
                             "B_exportSelectDataToCSFile", "B_exportSelectDataTo5Xlsx"})
        QVERIFY2(!control<QPushButton>(name)->isEnabled(), name);
    QTest::mouseClick(control<QPushButton>("B_ImportCsv1_run"), Qt::LeftButton);
    QVERIFY(control<QWidget>("P_Progress")->isVisible());
    QVERIFY(control<QPushButton>("B_Progress_cancel")->isVisible());
    control<QPushButton>("B_Progress_cancel")->click();
    hold.release();
    QVERIFY(finished.wait(30000));
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1); // the click made meanwhile did not run afterwards

    QCOMPARE(session->storage().rowCount(), records);
    QCOMPARE(control<QTableView>("SG_StorageData")->model()->rowCount(), records);
    QCOMPARE(session->log().lines().last(), QStringLiteral("Импорт файла ") + second.fileName() +
                                                QStringLiteral(" отменён, записи файла не добавлены"));
    QVERIFY(control<QPushButton>("B_ImportCsv1_run")->isEnabled());
    QVERIFY(control<QWidget>("P_Progress")->isHidden());
    // Nothing was imported: the window stays where the operator was.
    QCOMPARE(control<QTabWidget>("PC_data")->currentWidget()->objectName(), QStringLiteral("TS_Import"));

    // The same file again is refused: storage keeps one copy.
    control<QLineEdit>("E_ImportCsv1_openFile")->setText(path);
    clickAndWait("B_ImportCsv1_run");
    QCOMPARE(session->storage().rowCount(), records);
}

// Closing while an operation runs asks; "Yes" cancels it and the window closes once it ended.
void WindowTest::closingWhileAnOperationRunsCancelsIt() {
    openWindow(QString(), true);
    waitForStart();
    control<QLineEdit>("E_ImportCsv1_openFile")->setText(largeSample());
    WorkerHold hold(&session->progress(), &base::Progress::stepped);
    control<QPushButton>("B_ImportCsv1_run")->click();
    QVERIFY(hold.reached());
    {
        DialogAnswerer answerer(pressButton(QMessageBox::Yes));
        window->close();
        QTRY_COMPARE(answerer.texts.size(), 1);
    }
    QVERIFY(window->isVisible());
    hold.release();
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(session->storage().rowCount(), 0);
}

void WindowTest::reopenWindow() {
    window->close();
    QVERIFY(!window->isVisible());
    window.reset();
    session.reset();
    openWindow(QString(), false);
}

// The export values, the dialogs' folders, the window's place and the files imported last are
// there again in the next window; the list keeps each file once, newest first.
void WindowTest::valuesComeBackInTheNextWindow() {
    openWindow(QString(), true);
    waitForStart();
    control<QLineEdit>("E_ExportKodPIRuv")->setText(QStringLiteral("7712"));
    control<QLineEdit>("E_ExportKodRegiona")->setText(QStringLiteral("35"));
    control<QRadioButton>("RB_export_summ2")->setChecked(true);
    const QString folder = home->filePath(QStringLiteral("Папка выгрузок ЕГИССО"));
    QVERIFY(QDir().mkpath(folder));
    emit control<QFileDialog>("OD_ImportCsv1_openFile")->fileSelected(folder + QStringLiteral("/файл.csv"));
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(QRect(40, 50, 1000, 560));
    const QRect place = window->geometry();

    const QString sample = QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv");
    const QString second = home->filePath(QStringLiteral("вторая выгрузка.csv"));
    QVERIFY(QFile::copy(QStringLiteral(TARVOLIN_FIXTURES "/import/egisso_small.csv"), second));
    for (const QString& path : {sample, second}) {
        control<QLineEdit>("E_ImportCsv1_openFile")->setText(path);
        clickAndWait("B_ImportCsv1_run");
    }
    const QStringList recent = {listed(second), listed(sample)};
    QCOMPARE(itemTexts(control<QListWidget>("LB_ImportRecent")), recent);

    reopenWindow();
    QCOMPARE(control<QLineEdit>("E_ExportKodPIRuv")->text(), QStringLiteral("7712"));
    QCOMPARE(control<QLineEdit>("E_ExportKodRegiona")->text(), QStringLiteral("35"));
    QVERIFY(control<QRadioButton>("RB_export_summ2")->isChecked());
    QCOMPARE(control<QFileDialog>("OD_ImportCsv1_openFile")->directory().absolutePath(), folder);
    QVERIFY(!(window->windowState() & Qt::WindowMaximized));
    QCOMPARE(window->geometry(), place);
    auto* list = control<QListWidget>("LB_ImportRecent");
    QCOMPARE(itemTexts(list), recent);

    // Enter on a file of the list imports it again: the new session has not seen it.
    waitForStart();
    list->setCurrentRow(1);
    QSignalSpy finished(window->findChild<session::OperationRunner*>(), &session::OperationRunner::finished);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(finished.wait(30000));
    QVERIFY(session->storage().rowCount() > 0);
    QCOMPARE(itemTexts(list), QStringList({recent[1], recent[0]}));
    QCOMPARE(control<QLineEdit>("E_ImportCsv1_openFile")->text(), recent[1]);
}

// A folder or file that is gone, a sum choice out of range, a region code that is not two digits
// and a place that is not a window's are passed over: the window starts with its defaults.
void WindowTest::valuesThatNoLongerFitAreDropped() {
    const QString gone = home->filePath(QStringLiteral("нет"));
    QStringList files;
    for (int i = 0; i < 7; ++i) {
        files.append(home->filePath(QStringLiteral("%1.csv").arg(i)));
        QFile file(files.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    {
        QSettings stored = settings();
        stored.setValue(QStringLiteral("export/regionCode"), QStringLiteral("2a"));
        stored.setValue(QStringLiteral("export/sumChoice"), 7);
        stored.setValue(QStringLiteral("folders/OD_ImportCsv2_openFile"), gone);
        stored.setValue(QStringLiteral("window/geometry"), QByteArray("not a window"));
        stored.setValue(QStringLiteral("import/recentFiles"),
                        QStringList{gone + QStringLiteral(".csv")} + files);
    }
    openWindow(QString(), false);
    QCOMPARE(control<QLineEdit>("E_ExportKodRegiona")->text(), QStringLiteral("29"));
    QVERIFY(control<QRadioButton>("RB_export_summ4")->isChecked());
    QVERIFY(control<QFileDialog>("OD_ImportCsv2_openFile")->directory().absolutePath() != gone);
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(itemTexts(control<QListWidget>("LB_ImportRecent")), files.mid(0, 5));
    QCOMPARE(settings().value(QStringLiteral("import/recentFiles")).toStringList(), files.mid(0, 5));

    // A place off every screen is brought back onto one.
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(QRect(-30000, -30000, 700, 500));
    reopenWindow();
    QVERIFY(window->screen()->availableGeometry().intersects(window->frameGeometry()));
}

// A CSV file dropped on the window or on either path field is imported by the layout its
// header names, whichever field it fell on; the log names the layout, and the path goes into
// the field of that layout. Several files are imported one after another.
void WindowTest::droppedFilesAreImportedByTheirHeader() {
    openWindow(QString(), true);
    waitForStart();
    const QString sample = QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv");
    const QString sfr = QStringLiteral(TARVOLIN_FIXTURES "/import/sfr_small.csv");
    const QString egisso = QStringLiteral(TARVOLIN_FIXTURES "/import/egisso_small.csv");
    auto* runner = window->findChild<session::OperationRunner*>();
    const auto recognised = [this](const QString& path, const QString& kind) {
        return session->log().lines().contains(QStringLiteral("Файл ") + QDir::toNativeSeparators(path) +
                                               QStringLiteral(" распознан как ") + kind);
    };

    QSignalSpy finished(runner, &session::OperationRunner::finished);
    QVERIFY(dropOn(window.get(), *localFiles({sample})));
    QVERIFY(finished.wait(30000));
    const int sampleRecords = session->storage().rowCount();
    QVERIFY(sampleRecords > 0);
    QVERIFY(recognised(sample, QStringLiteral("файл, подготовленный к загрузке в ЕГИССО")));
    QCOMPARE(control<QLineEdit>("E_ImportCsv1_openFile")->text(), QDir::toNativeSeparators(sample));

    // A СФР extract and another ЕГИССО file at once, on the ЕГИССО path field.
    QVERIFY(dropOn(control<QLineEdit>("E_ImportCsv1_openFile"), *localFiles({sfr, egisso})));
    QVERIFY(finished.wait(30000));
    QVERIFY(
        session->log().lines().contains(QStringLiteral("Файлов к импорту: 2, они импортируются по очереди")));
    QVERIFY(recognised(sfr, QStringLiteral("выписка из СФР")));
    QVERIFY(recognised(egisso, QStringLiteral("файл, подготовленный к загрузке в ЕГИССО")));
    QCOMPARE(session->storage().rowCount(), sampleRecords + 2 + 3);
    QCOMPARE(control<QLineEdit>("E_ImportCsv1_openFile")->text(), QDir::toNativeSeparators(egisso));
    QCOMPARE(control<QLineEdit>("E_ImportCsv2_openFile")->text(), QDir::toNativeSeparators(sfr));
    QCOMPARE(itemTexts(control<QListWidget>("LB_ImportRecent")),
             QStringList({listed(egisso), listed(sfr), listed(sample)}));

    // A file of neither layout, dropped on the СФР field, is refused and says what was expected.
    const QString other = home->filePath(QStringLiteral("другое.csv"));
    QFile otherFile(other);
    QVERIFY(otherFile.open(QIODevice::WriteOnly) && otherFile.write("Фамилия;Имя\r\n") > 0);
    otherFile.close();
    QVERIFY(dropOn(control<QLineEdit>("E_ImportCsv2_openFile"), *localFiles({other})));
    QVERIFY(finished.wait(30000));
    QVERIFY(session->log().lines().last().startsWith(
        QStringLiteral("Файл ") + QDir::toNativeSeparators(other) + QStringLiteral(" не импортирован")));
    QCOMPARE(control<QLineEdit>("E_ImportCsv2_openFile")->text(), QDir::toNativeSeparators(sfr));
    QCOMPARE(control<QListWidget>("LB_ImportRecent")->count(), 3);
}

// Text or a link dropped on the window or a path field is not imported and not taken as a path:
// one log line says that only files from the computer's folders are imported.
void WindowTest::droppedTextOrLinkIsRefused() {
    openWindow(QString(), true);
    waitForStart();
    auto* path = control<QLineEdit>("E_ImportCsv1_openFile");
    path->setText(QStringLiteral("C:\\Данные\\прежний.csv"));
    QMimeData text;
    text.setText(QStringLiteral("file:///tmp/egisso_sample.csv"));
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://tarvolin.example.ru/egisso.csv"))});
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv")),
                   QUrl(QStringLiteral("https://tarvolin.example.ru/egisso.csv"))});
    const struct {
        QWidget* target;
        const QMimeData* data;
        QString shown;
    } cases[] = {
        {window.get(), &text, QStringLiteral("file:///tmp/egisso_sample.csv")},
        {path, &text, QStringLiteral("file:///tmp/egisso_sample.csv")},
        {control<QPlainTextEdit>("M_Log")->viewport(), &text,
         QStringLiteral("file:///tmp/egisso_sample.csv")},
        {path, &link, QStringLiteral("https://tarvolin.example.ru/egisso.csv")},
        {window.get(), &mixed, QStringLiteral("https://tarvolin.example.ru/egisso.csv")},
    };
    for (const auto& c : cases) {
        const int errors = session->log().errorCount();
        dropOn(c.target, *c.data);
        QTest::qWait(50);
        QVERIFY(!window->findChild<session::OperationRunner*>()->isRunning());
        QCOMPARE(session->log().errorCount(), errors + 1);
        QCOMPARE(session->log().lines().last(),
                 QStringLiteral("Перетащен не файл с диска компьютера («") + c.shown +
                     QStringLiteral("»): импортировать можно только CSV-файлы, перетащенные из папки"));
    }
    QCOMPARE(session->storage().rowCount(), 0);
    QCOMPARE(path->text(), QStringLiteral("C:\\Данные\\прежний.csv"));
    QCOMPARE(control<QPlainTextEdit>("M_Log")->toPlainText().split(u'\n'), session->log().lines());
}

// The summary is worked out when its tab is shown after the selection changed: a row for each
// organisation and measure, the totals last, a bar behind each sum against the largest; saved,
// the file holds the rows as the table shows them.
void WindowTest::summaryShowsTheSelectionWithBarsAndSavesIt() {
    openWindowOnEnrichedSample();
    clickAndWait("BitBtn2");
    auto* tabs = control<QTabWidget>("PC_data");
    auto* summaryTab = control<QWidget>("TS_Summary");
    QCOMPARE(tabs->indexOf(summaryTab), tabs->indexOf(control<QWidget>("TS_SelectData")) + 1);
    auto* grid = control<QTableWidget>("SG_Summary");
    tabs->setCurrentWidget(summaryTab);
    QTRY_COMPARE(grid->rowCount(), 17); // 4 organisations by 4 measures, one unknown; the totals
    QCOMPARE(control<QLabel>("L_Summary_scope")->text(), QStringLiteral("Сводка по записям выборки"));
    const auto rowTexts = [grid](int row) {
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column)
            cells.append(grid->item(row, column)->text());
        return cells;
    };
    QCOMPARE(rowTexts(2),
             (QStringList{QStringLiteral("ГБУ АО «Архангельский КЦСО»"), QStringLiteral("Пособие на ребёнка"),
                          QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("11200,00"),
                          QStringLiteral("11200,00"), QStringLiteral("0"), QString()}));
    QCOMPARE(rowTexts(16),
             (QStringList{QStringLiteral("Итого"), QString(), QStringLiteral("30"), QStringLiteral("22"),
                          QStringLiteral("71055,00"), QStringLiteral("71055,00"), QStringLiteral("4"),
                          QStringLiteral("не найдены в справочниках организация или мера: 4")}));
    // The largest sum fills its cell; the totals have no bar.
    QCOMPARE(grid->item(2, 4)->data(gui::SummaryTab::barShareRole).toDouble(), 1.0);
    QVERIFY(qAbs(grid->item(0, 4)->data(gui::SummaryTab::barShareRole).toDouble() - 3703.5 / 11200) < 1e-9);
    QVERIFY(!grid->item(16, 4)->data(gui::SummaryTab::barShareRole).isValid());
    // Above the number, the bar's colour shows as far as its share reaches.
    const QImage shot = grid->viewport()->grab().toImage();
    const auto barAt = [&](int row, double across) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 4));
        return shot.pixelColor(cell.left() + qRound((cell.width() - 1) * across), cell.top() + 4);
    };
    const QColor bar = barAt(2, 0.05);
    QCOMPARE(barAt(2, 0.95), bar);
    QCOMPARE(barAt(0, 0.05), bar);
    QVERIFY(barAt(0, 0.95) != bar);
    QVERIFY(barAt(16, 0.05) != bar);

    auto* dialog = control<QFileDialog>("SD_Summary_saveCsv");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    const QString saved = home->filePath(QStringLiteral("Сверка за январь.csv"));
    {
        DialogAnswerer save([&](QWidget* shown) {
            auto* files = qobject_cast<QFileDialog*>(shown);
            files->setDirectory(home->path());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QFileInfo(saved).fileName());
            static_cast<QDialog*>(files)->accept();
        });
        control<QPushButton>("B_Summary_saveCsv")->click();
    }
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 19); // captions, 17 rows, the empty text after the last line end
    QCOMPARE(lines[3], rowTexts(2).join(u';'));
    QCOMPARE(lines[17], rowTexts(16).join(u';'));
    QVERIFY(control<QLabel>("L_Summary_saved")->text().endsWith(QDir::toNativeSeparators(saved)));

    // An emptied selection: shown again, the tab sums up every record and says so.
    tabs->setCurrentWidget(control<QWidget>("TS_Processing"));
    clickAndWait("BitBtn1");
    tabs->setCurrentWidget(summaryTab);
    QTRY_COMPARE(control<QLabel>("L_Summary_scope")->text(),
                 QStringLiteral("Выборка пуста: сводка по всем записям"));
    QCOMPARE(rowTexts(16)[2], QStringLiteral("30"));
    QCOMPARE(tabs->currentWidget(), summaryTab);
}

// The texts of a column in the order a grid shows them.
QStringList columnTexts(const QAbstractItemModel* model, int column) {
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

QList<double> columnSums(const QAbstractItemModel* model, int column) {
    QList<double> sums;
    for (const QString& text : columnTexts(model, column))
        sums.append(QString(text).replace(u',', u'.').toDouble());
    return sums;
}

// Clicks the caption of a column, scrolled into view first.
void clickCaption(QTableView* grid, int column) {
    grid->scrollTo(grid->model()->index(0, column));
    QHeaderView* captions = grid->horizontalHeader();
    const QPoint at(captions->sectionViewportPosition(column) + captions->sectionSize(column) / 2,
                    captions->height() / 2);
    QTest::mouseClick(captions->viewport(), Qt::LeftButton, {}, at);
}

// Opens the grid's right-click menu on a cell, notes the texts of its actions and triggers the
// one named `choice`.
QStringList chooseFromMenu(QTableView* grid, const QModelIndex& cell, const QString& choice) {
    QStringList texts;
    QTimer::singleShot(0, grid, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts.append(action->text());
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == choice)
                action->trigger();
        }
        menu->close();
    });
    grid->scrollTo(cell);
    const QPoint at = grid->visualRect(cell).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    return texts;
}

QTableView* WindowTest::storageGridOnSample() {
    openWindowOnEnrichedSample();
    control<QTabWidget>("PC_data")->setCurrentWidget(control<QWidget>("TS_StorageData"));
    return control<QTableView>("SG_StorageData");
}

// A click on a caption sorts ascending, the next one descending, with the indicator on that
// column; numbers sort by value and equal ones keep the file's order. The number column's own
// caption sorts too. A new render after an import keeps the order, and a sort keeps the widths.
void WindowTest::captionClickSortsAndARenderKeepsTheOrder() {
    QTableView* grid = storageGridOnSample();
    QAbstractItemModel* model = grid->model();
    const QStringList fileOrder = columnTexts(model, Col_NomerZapisi);
    const auto numbersOf = [&](const QStringList& texts) {
        QList<int> numbers;
        for (const QString& text : texts)
            numbers.append(text.toInt());
        return numbers;
    };
    grid->setColumnWidth(Col_Mera_Summa, 77);

    clickCaption(grid, Col_Mera_Summa);
    QList<double> sums = columnSums(model, Col_Mera_Summa);
    QVERIFY(std::is_sorted(sums.cbegin(), sums.cend()));
    QVERIFY(columnTexts(model, Col_NomerZapisi) != fileOrder);
    // Equal sums keep the file's order.
    for (int row = 1; row < model->rowCount(); ++row) {
        if (sums[row] == sums[row - 1])
            QVERIFY(model->index(row, 0).data().toInt() > model->index(row - 1, 0).data().toInt());
    }
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), Col_Mera_Summa);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(grid->columnWidth(Col_Mera_Summa), 77);

    clickCaption(grid, Col_Mera_Summa);
    sums = columnSums(model, Col_Mera_Summa);
    QVERIFY(std::is_sorted(sums.crbegin(), sums.crend()));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // The caption of the number column lies over the grid's: clicking it sorts by number.
    auto* numbers = grid->findChild<QTableView*>();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QTest::mouseClick(numbers->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), int(Col_NomerZapisi));
    QList<int> shown = numbersOf(columnTexts(model, Col_NomerZapisi));
    QVERIFY(std::is_sorted(shown.cbegin(), shown.cend()));
    QTest::mouseClick(numbers->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    shown = numbersOf(columnTexts(model, Col_NomerZapisi));
    QVERIFY(std::is_sorted(shown.crbegin(), shown.crend()));
    QCOMPARE(numbers->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // An import renders storage anew: the new record takes its place in the chosen order.
    const int before = model->rowCount();
    control<QLineEdit>("E_ImportCsv1_openFile")
        ->setText(QStringLiteral(TARVOLIN_FIXTURES "/check/warnings.csv"));
    clickAndWait("B_ImportCsv1_run");
    QCOMPARE(model->rowCount(), before + 1);
    QCOMPARE(model->index(0, Col_NomerZapisi).data().toInt(), before + 1);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), int(Col_NomerZapisi));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

// Typing in the search field shows, after a short pause, the records one of whose cells holds the
// text in any case, in the grid's order, and the strip says how many of how many; clearing the
// field shows them all again.
void WindowTest::searchFieldShowsTheRecordsHoldingTheText() {
    QTableView* grid = storageGridOnSample();
    QAbstractItemModel* model = grid->model();
    auto* search = control<QLineEdit>("E_StorageData_search");
    auto* count = control<QLabel>("L_StorageData_StatLabel");
    QCOMPARE(search->placeholderText(), QStringLiteral("Поиск по всем столбцам"));
    QVERIFY(search->isClearButtonEnabled());
    const int all = model->rowCount();

    // A surname of the sample, typed in capitals.
    const QString surname = model->index(0, Col_Poluchatel_Family).data().toString();
    QList<int> holding;
    for (int row = 0; row < session->storage().rowCount(); ++row) {
        for (int column = 0; column < storageDataColCount; ++column) {
            if (session->storage().cell(row, column).contains(surname, Qt::CaseInsensitive)) {
                holding.append(session->storage().cell(row, Col_NomerZapisi).toInt());
                break;
            }
        }
    }
    QVERIFY(holding.size() > 1 && holding.size() < all);
    clickCaption(grid, Col_NomerZapisi);
    clickCaption(grid, Col_NomerZapisi); // descending
    std::reverse(holding.begin(), holding.end());

    search->setFocus();
    // Typed letter by letter: QTest::keyClicks takes Latin-1 alone.
    for (const QChar letter : surname.toUpper()) {
        for (const QTest::KeyAction action : {QTest::Press, QTest::Release})
            QTest::sendKeyEvent(action, search, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    }
    QCOMPARE(model->rowCount(), all); // not at every letter
    const QString expectedCount = QStringLiteral("Показано записей: %1 из %2").arg(holding.size()).arg(all);
    QTRY_COMPARE(count->text(), expectedCount);
    QList<int> shown;
    for (const QString& number : columnTexts(model, Col_NomerZapisi))
        shown.append(number.toInt());
    QCOMPARE(shown, holding);

    search->clear();
    QTRY_COMPARE(model->rowCount(), all);
    QCOMPARE(count->text(), QStringLiteral("Всего записей: %1").arg(all));
}

// Ctrl+C puts the selected block on the clipboard: a line a row, the cells separated by tabs, no
// captions; a tab or a line break in a value becomes a space. Tab then leaves the grid.
void WindowTest::ctrlCCopiesTheSelectedBlockAsTabSeparatedLines() {
    QTableView* grid = storageGridOnSample();
    QAbstractItemModel* model = grid->model();
    grid->setFocus();
    grid->selectionModel()->select(
        QItemSelection(model->index(2, Col_Poluchatel_SNILS), model->index(4, Col_Poluchatel_Name)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QString expected;
    for (int row = 2; row <= 4; ++row) {
        expected += model->index(row, Col_Poluchatel_SNILS).data().toString() + u'\t' +
                    model->index(row, Col_Poluchatel_Family).data().toString() + u'\t' +
                    model->index(row, Col_Poluchatel_Name).data().toString() + u'\n';
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);

    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(!grid->hasFocus());

    // Values that would break the lines or cells of a spreadsheet.
    QStandardItemModel cells(2, 3);
    cells.setItem(0, 0, new QStandardItem(u"a\tb"_qs));
    cells.setItem(0, 1, new QStandardItem(u"c\nd\re"_qs));
    cells.setItem(1, 0, new QStandardItem(u"ж"_qs));
    gui::RecordGrid plain(false);
    plain.setModel(&cells);
    plain.selectAll();
    QCOMPARE(plain.selectedText(), u"a b\tc d e\t\nж\t\t\n"_qs);
}

// The right-click menu offers copying, sorting and searching for the cell's value, and F8's
// action; each works on the cell it was opened on.
void WindowTest::rightClickMenuSortsAndSearches() {
    QTableView* grid = storageGridOnSample();
    QAbstractItemModel* model = grid->model();
    const QModelIndex cell = model->index(3, Col_Mera_DataNachalaDeystviya);
    const QString value = cell.data().toString();

    const QStringList texts = chooseFromMenu(grid, cell, u"Сортировать по убыванию"_qs);
    QCOMPARE(texts, (QStringList{u"Копировать"_qs, u"Сортировать по возрастанию"_qs,
                                 u"Сортировать по убыванию"_qs, u"Отменить сортировку"_qs,
                                 u"Искать это значение"_qs, u"Следующая запись с замечанием"_qs}));
    QList<int> days;
    for (const QString& date : columnTexts(model, Col_Mera_DataNachalaDeystviya))
        days.append(QDate::fromString(date, u"dd.MM.yyyy"_qs).toJulianDay());
    QVERIFY(std::is_sorted(days.crbegin(), days.crend()));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    chooseFromMenu(grid, model->index(0, Col_Mera_DataNachalaDeystviya), u"Отменить сортировку"_qs);
    QCOMPARE(model->index(0, Col_NomerZapisi).data().toInt(), 1);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), -1);

    chooseFromMenu(grid, model->index(3, Col_Mera_DataNachalaDeystviya), u"Искать это значение"_qs);
    QCOMPARE(control<QLineEdit>("E_StorageData_search")->text(), value);
    QVERIFY(model->rowCount() > 0);
    for (const QString& date : columnTexts(model, Col_Mera_DataNachalaDeystviya))
        QVERIFY(!date.isEmpty());
    QVERIFY(control<QLabel>("L_StorageData_StatLabel")->text().startsWith(u"Показано записей: "_qs));

    chooseFromMenu(grid, model->index(0, Col_Poluchatel_Family), u"Копировать"_qs);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             model->index(0, Col_Poluchatel_Family).data().toString() + u'\n');
}

// After a check, F8 from any tab goes to the grid in front (the selection when it holds records,
// else storage), selects the next record with a problem in the grid's order and comes round past
// the last; the strip's button does the same. Without marks the strip says so.
void WindowTest::f8GoesToTheNextRecordWithAProblem() {
    QTableView* grid = storageGridOnSample();
    QAbstractItemModel* model = grid->model();
    auto* tabs = control<QTabWidget>("PC_data");
    auto* message = control<QLabel>("L_StorageData_problemMessage");

    tabs->setCurrentWidget(control<QWidget>("TS_Processing"));
    QTest::keyClick(window.get(), Qt::Key_F8);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TS_StorageData"));
    QCOMPARE(message->text(), QStringLiteral("Записей с замечаниями нет"));

    clickAndWait("B_checkRecords");
    clickCaption(grid, Col_NomerZapisi);
    clickCaption(grid, Col_NomerZapisi); // descending: the marked rows come in another order
    QList<int> marked;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Qt::ToolTipRole).isValid())
            marked.append(row);
    }
    QVERIFY(marked.size() > 1);

    tabs->setCurrentWidget(control<QWidget>("TS_Export"));
    for (int step = 0; step <= marked.size(); ++step) {
        QTest::keyClick(window.get(), Qt::Key_F8);
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TS_StorageData"));
        const int expected = marked[step % marked.size()];
        QCOMPARE(grid->currentIndex().row(), expected);
        QVERIFY(grid->selectionModel()->isRowSelected(expected, QModelIndex()));
        QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
    }
    QVERIFY(message->text().isEmpty());
    control<QPushButton>("B_StorageData_nextProblem")->click();
    QCOMPARE(grid->currentIndex().row(), marked[1 % marked.size()]);
    QCOMPARE(gui::withoutMnemonic(control<QPushButton>("B_StorageData_nextProblem")->text()),
             QStringLiteral("Следующая запись с замечанием (F8)"));

    // With records in the selection, F8 from another tab goes there.
    clickAndWait("BitBtn2");
    clickAndWait("B_checkRecords");
    tabs->setCurrentWidget(control<QWidget>("TS_Import"));
    QTest::keyClick(window.get(), Qt::Key_F8);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TS_SelectData"));
    auto* selectionGrid = control<QTableView>("SG_SelectData");
    QVERIFY(selectionGrid->model()
                ->index(selectionGrid->currentIndex().row(), 0)
                .data(Qt::ToolTipRole)
                .isValid());
}

void WindowTest::showTab(const char* name) {
    control<QTabWidget>("PC_data")->setCurrentWidget(control<QWidget>(name));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// After each operation the status line says what was done, how many records and how long it
// took, and the window stays on its tab. An error is red with the first error's text, and only
// then does the log come forward; warnings are counted.
void WindowTest::statusLineTellsEachOutcomeAndTheLogComesForwardOnlyOnAnError() {
    openWindow(QString(), true);
    waitForStart();
    QVERIFY(statusText().isEmpty()); // a start without an error says nothing
    showTab("TS_Import");
    auto* path = control<QLineEdit>("E_ImportCsv1_openFile");
    path->setText(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv"));
    clickAndWait("B_ImportCsv1_run");
    const QRegularExpression imported(
        QStringLiteral("^«Импорт из CSV файлов подготовленных к загрузке в ЕГИССО: Импортировать» — записей: "
                       "%1, \\d+,\\d с$")
            .arg(session->storage().rowCount()));
    QVERIFY2(imported.match(statusText()).hasMatch(), qPrintable(statusText()));
    QVERIFY(!statusIsRed());
    QVERIFY(control<QPushButton>("B_Status_open")->isHidden());
    QCOMPARE(currentTab(), QStringLiteral("TS_Import"));

    qsizetype linesBefore = session->log().lineCount();
    path->setText(home->filePath(QStringLiteral("нет такого.csv")));
    clickAndWait("B_ImportCsv1_run");
    QStringList errors = session->log().errorsSince(linesBefore);
    QVERIFY(!errors.isEmpty());
    QVERIFY2(statusText().endsWith(QStringLiteral(". Ошибка: ") + errors.first()), qPrintable(statusText()));
    QVERIFY(statusIsRed());
    QCOMPARE(currentTab(), QStringLiteral("TS_Log"));

    // The sample's unknown organisation is an error of the check, the second file's record has
    // warnings: both are told, and the report is a file written.
    path->setText(QStringLiteral(TARVOLIN_FIXTURES "/check/warnings.csv"));
    clickAndWait("B_ImportCsv1_run");
    clickAndWait("B_addSprInfo");
    showTab("TS_Processing");
    linesBefore = session->log().lineCount();
    clickAndWait("B_checkRecords");
    errors = session->log().errorsSince(linesBefore);
    QVERIFY(!errors.isEmpty());
    QVERIFY2(statusText().startsWith(QStringLiteral("«Проверка записей перед выгрузкой: Проверить записи» — "
                                                    "записей: %1, файлов: 1, ")
                                         .arg(session->storage().rowCount())),
             qPrintable(statusText()));
    QVERIFY2(statusText().contains(QStringLiteral(". Ошибка: ") + errors.first()), qPrintable(statusText()));
    QVERIFY2(statusText().endsWith(QStringLiteral(". Предупреждений: 1")), qPrintable(statusText()));
    QVERIFY(statusIsRed());
    QVERIFY(control<QPushButton>("B_Status_open")->isVisible());
    QCOMPARE(currentTab(), QStringLiteral("TS_Log"));

    // A success after the error is told in the window's colours again.
    showTab("TS_Processing");
    clickAndWait("BitBtn2");
    QVERIFY2(statusText().startsWith(
                 QStringLiteral("«Добавление записей в выборку: Добавить записи в выборку» — записей: %1, ")
                     .arg(session->storage().rowCount())),
             qPrintable(statusText()));
    QVERIFY(!statusIsRed());
    QCOMPARE(currentTab(), QStringLiteral("TS_Processing"));
}

// The log takes no typing and no undo, wraps its long lines instead of scrolling across, and
// copies what is selected.
void WindowTest::logIsReadOnlyWrapsAndCopies() {
    openWindow(QString(), true);
    waitForStart();
    showTab("TS_Log");
    auto* log = control<QPlainTextEdit>("M_Log");
    log->setFocus();
    const QString written = log->toPlainText();
    QTest::keyClicks(log, QStringLiteral("typed"));
    QTest::keyClick(log, Qt::Key_Backspace);
    QTest::keyClick(log, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(log->toPlainText(), written);

    session->log().line(QString(600, u'ж'));
    QTRY_VERIFY(log->document()->lastBlock().layout()->lineCount() > 1);
    QCOMPARE(log->horizontalScrollBar()->maximum(), 0);

    QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), log->toPlainText());
}

// «Открыть папку выгрузок» opens the export folder, and says so while there is none; «Открыть»
// in the status bar opens what the last export or check wrote: the package, the report, the
// folder of the regional workbooks.
void WindowTest::openButtonsOpenWhatWasWritten() {
    openWindowOnEnrichedSample();
    QVERIFY(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/Шаб_5мер.xlsx"),
                        home->filePath(QStringLiteral("Шаб_5мер.xlsx"))));
    const QString exportDir = session->folder().exportDir;
    QVERIFY(!QFileInfo::exists(exportDir));
    showTab("TS_Export");
    {
        DialogAnswerer ok(pressButton(QMessageBox::Ok));
        control<QPushButton>("B_Export_openFolder")->click();
        QCOMPARE(ok.texts, QStringList{QStringLiteral("Файл или папка не найдены: ") + exportDir});
    }
    QVERIFY(openedUrls.isEmpty());

    clickAndWait("BitBtn2");
    control<QLineEdit>("E_ExportKodPIRuv")->setText(QStringLiteral("1234"));
    exportAndWait();
    const QStringList packages = QDir(exportDir).entryList(QDir::Files);
    QCOMPARE(packages.size(), 1);
    QVERIFY2(statusText().contains(QStringLiteral(", файлов: 1, ")), qPrintable(statusText()));
    control<QPushButton>("B_Status_open")->click();
    QCOMPARE(canonical(lastOpenedPath()), canonical(QDir(exportDir).filePath(packages.first())));
    control<QPushButton>("B_Export_openFolder")->click();
    QCOMPARE(canonical(lastOpenedPath()), canonical(exportDir));

    clickAndWait("B_checkRecords");
    const QStringList reports = QDir(exportDir).entryList({QStringLiteral("Проверка_*.csv")}, QDir::Files);
    QCOMPARE(reports.size(), 1);
    control<QPushButton>("B_Status_open")->click();
    QCOMPARE(canonical(lastOpenedPath()), canonical(QDir(exportDir).filePath(reports.first())));

    clickAndWait("B_exportSelectDataTo5Xlsx");
    const QString folderPrefix = QStringLiteral("Папка выгрузки: ");
    const QStringList folders = session->log().lines().filter(folderPrefix);
    QCOMPARE(folders.size(), 1);
    control<QPushButton>("B_Status_open")->click();
    QCOMPARE(canonical(lastOpenedPath()), canonical(folders.first().mid(folderPrefix.size())));
    QCOMPARE(openedUrls.size(), 4);
}

// An export of records not checked since they last changed asks first. «Отмена» does nothing;
// «Проверить» runs the check and no export, after which the export asks no more until the
// records change; «Выгрузить без проверки» exports. The regional export asks as well.
void WindowTest::unCheckedRecordsAreOfferedACheckBeforeExport() {
    openWindowOnEnrichedSample();
    QVERIFY(QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/Шаб_5мер.xlsx"),
                        home->filePath(QStringLiteral("Шаб_5мер.xlsx"))));
    const QString question = QStringLiteral("Записи не проверены. Проверить перед выгрузкой?");
    const QString questionName = QStringLiteral("checkFirstQuestion");
    const QDir exportDir(session->folder().exportDir);
    auto* runner = window->findChild<session::OperationRunner*>();
    clickAndWait("BitBtn2");
    showTab("TS_Export");
    control<QLineEdit>("E_ExportKodPIRuv")->setText(QStringLiteral("1234"));
    {
        DialogAnswerer cancel(
            [](QWidget* dialog) {
                QCOMPARE(qobject_cast<QMessageBox*>(dialog)->defaultButton()->text(),
                         QStringLiteral("Проверить"));
                pressButton(QStringLiteral("Отмена"))(dialog);
            },
            questionName);
        control<QPushButton>("B_exportSelectDataToCSFile")->click();
        QCOMPARE(cancel.texts, QStringList{question});
    }
    QVERIFY(!runner->isRunning());
    QVERIFY(!exportDir.exists());

    {
        DialogAnswerer check(pressButton(QStringLiteral("Проверить")), questionName);
        clickAndWait("B_exportSelectDataToCSFile");
    }
    QVERIFY(!runner->isRunning());
    QVERIFY2(
        statusText().startsWith(QStringLiteral("«Проверка записей перед выгрузкой: Проверить записи» — ")),
        qPrintable(statusText()));
    const QStringList reports = exportDir.entryList(QDir::Files);
    QCOMPARE(exportDir.entryList({QStringLiteral("Проверка_*.csv")}, QDir::Files), reports);

    {
        DialogAnswerer unexpected(pressButton(QStringLiteral("Отмена")), questionName);
        exportAndWait();
        QVERIFY(unexpected.texts.isEmpty());
    }
    QCOMPARE(exportDir.entryList(QDir::Files).size(), reports.size() + 1);

    // Selecting anew makes the records unchecked again.
    clickAndWait("BitBtn1");
    clickAndWait("BitBtn2");
    {
        DialogAnswerer unchecked(pressButton(QStringLiteral("Выгрузить без проверки")), questionName);
        clickAndWait("B_exportSelectDataTo5Xlsx");
        QCOMPARE(unchecked.texts, QStringList{question});
    }
    QVERIFY2(
        statusText().startsWith(QStringLiteral("«Выгрузка данных в форматы региональных мер: Выгрузить "
                                               "выбранные записи в шаблон региональных мер» — записей: ")),
        qPrintable(statusText()));
    QCOMPARE(exportDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// Tab and Shift+Tab leave a grid; Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp turn the tabs
// with the focus in a grid, an edit, the log or on a button, round from the last tab to the first.
void WindowTest::keysSwitchTabsAndLeaveGridsFromAnywhere() {
    openWindowOnEnrichedSample();
    const struct {
        const char* tab;
        const char* grid;
    } grids[] = {{"TS_StorageData", "SG_StorageData"},
                 {"TS_SelectData", "SG_SelectData"},
                 {"TS_ExportJournal", "SG_ExportJournal"}};
    for (const auto& [tab, name] : grids) {
        showTab(tab);
        auto* grid = control<QTableView>(name);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            grid->setFocus();
            QTRY_VERIFY(grid->hasFocus());
            QTest::keyClick(grid, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus && focus != grid && !grid->isAncestorOf(focus), name);
        }
    }

    auto* tabs = control<QTabWidget>("PC_data");
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int by;
    } turns[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
                 {Qt::Key_PageDown, Qt::ControlModifier, 1},
                 {Qt::Key_PageUp, Qt::ControlModifier, -1}};
    const struct {
        const char* tab;
        const char* focus;
    } starts[] = {{"TS_StorageData", "SG_StorageData"},
                  {"TS_Processing", "E_filter_SNILS"},
                  {"TS_Log", "M_Log"},
                  {"TS_About", "B_OpenOffSite"}};
    for (const auto& start : starts) {
        for (const auto& turn : turns) {
            showTab(start.tab);
            const int from = tabs->currentIndex();
            auto* focus = control<QWidget>(start.focus);
            focus->setFocus();
            QTRY_VERIFY(focus->hasFocus());
            QTest::keyClick(focus, turn.key, turn.modifiers);
            QCOMPARE(tabs->currentIndex(), (from + turn.by + tabs->count()) % tabs->count());
        }
    }
}

// Enter presses the focused button, and in an edit its tab's main button; Alt and a caption's
// letter presses that button; Ctrl+O opens the import's file dialog from any tab; F1 the guide.
void WindowTest::keysPressButtonsAndOpenTheFileDialogAndHelp() {
    openWindow(QString(), true);
    waitForStart();
    control<QFileDialog>("OD_ImportCsv1_openFile")->setOption(QFileDialog::DontUseNativeDialog);
    const QString chosen = QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv");
    showTab("TS_StorageData");
    {
        DialogAnswerer choose([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QCOMPARE(files->objectName(), QStringLiteral("OD_ImportCsv1_openFile"));
            files->setDirectory(QFileInfo(chosen).absolutePath());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QFileInfo(chosen).fileName());
            static_cast<QDialog*>(files)->accept();
        });
        QTest::keyClick(control<QTableView>("SG_StorageData"), Qt::Key_O, Qt::ControlModifier);
    }
    QCOMPARE(currentTab(), QStringLiteral("TS_Import"));
    QCOMPARE(control<QLineEdit>("E_ImportCsv1_openFile")->text(),
             QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));

    showTab("TS_Import");
    // A button's mnemonic answers only in the active window, which takes the activation back from
    // the closed dialog: without a window manager (offscreen) the dialog kept it now and then.
    QTRY_COMPARE(QApplication::activeWindow(), window.get());
    QSignalSpy finished(window->findChild<session::OperationRunner*>(), &session::OperationRunner::finished);
    // QTest makes the text of Latin keys only.
    QTest::sendKeyEvent(QTest::Click, window.get(), Qt::Key(u'И'), QStringLiteral("и"), Qt::AltModifier);
    QVERIFY(finished.wait(30000));
    QVERIFY(session->storage().rowCount() > 0);

    showTab("TS_Processing");
    auto* enrich = control<QPushButton>("B_addSprInfo");
    enrich->setFocus();
    QTest::keyClick(enrich, Qt::Key_Return);
    QVERIFY(finished.wait(30000));
    QVERIFY2(
        statusText().startsWith(QStringLiteral("«Обработка справочников: Добавить данные из справочников»")),
        qPrintable(statusText()));
    QTest::keyClick(control<QLineEdit>("E_filter_SNILS"), Qt::Key_Return);
    QVERIFY(finished.wait(30000));
    QCOMPARE(session->selection().rowCount(), session->storage().rowCount());

    showTab("TS_Export");
    {
        DialogAnswerer cancel(pressButton(QStringLiteral("Отмена")), QStringLiteral("checkFirstQuestion"));
        QTest::keyClick(control<QLineEdit>("E_ExportKodPIRuv"), Qt::Key_Return);
        QCOMPARE(cancel.texts.size(), 1);
    }

    showTab("TS_Export");
    QTest::keyClick(control<QLineEdit>("E_ExportKodPIRuv"), Qt::Key_F1);
    auto* help = window->findChild<QDialog*>(QStringLiteral("F_help"));
    QVERIFY(help && help->isVisible());
    QVERIFY(help->findChild<QTextBrowser*>(QStringLiteral("TB_Help_guide"))
                ->toPlainText()
                .contains(QStringLiteral("Если пакет отклонён")));
}

// Alt and a letter reaches one control of the tab in view: no two captions of a tab, nor one of
// a tab and one of the status bar or the progress panel, share a letter, and every button has
// one. The guide is on the «О программе» tab.
void WindowTest::mnemonicsDifferOnEveryTabAndTheGuideIsOnTheAboutTab() {
    openWindow(QString(), false);
    // A dialog a tab owns (its file dialog) is a window of its own, with its own letters.
    const auto inWindow = [this](const QWidget* control) { return control->window() == window.get(); };
    const auto mnemonicsIn = [&](const QWidget* area) {
        QList<QKeySequence> keys;
        for (const QAbstractButton* button : area->findChildren<QAbstractButton*>()) {
            if (inWindow(button))
                keys.append(QKeySequence::mnemonic(button->text()));
        }
        for (const QLabel* label : area->findChildren<QLabel*>()) {
            if (inWindow(label))
                keys.append(QKeySequence::mnemonic(label->text()));
        }
        keys.removeAll(QKeySequence());
        return keys;
    };
    const QList<QKeySequence> everywhere =
        mnemonicsIn(control<QWidget>("P_Progress")) + mnemonicsIn(window->statusBar());
    auto* tabs = control<QTabWidget>("PC_data");
    for (int i = 0; i < tabs->count(); ++i) {
        const QString tab = tabs->widget(i)->objectName();
        const QList<QKeySequence> keys = everywhere + mnemonicsIn(tabs->widget(i));
        QVERIFY2(QSet<QKeySequence>(keys.begin(), keys.end()).size() == keys.size(), qPrintable(tab));
        for (const QPushButton* button : tabs->widget(i)->findChildren<QPushButton*>()) {
            if (inWindow(button))
                QVERIFY2(!QKeySequence::mnemonic(button->text()).isEmpty(),
                         qPrintable(tab + u' ' + button->text()));
        }
    }
    QVERIFY(control<QTextBrowser>("TB_About_guide")
                ->toPlainText()
                .startsWith(QStringLiteral("Как работать с программой")));
}

void WindowTest::captionsReadAsShown_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("marker first") << QStringLiteral("&Открыть") << QStringLiteral("Открыть");
    QTest::newRow("marker inside") << QStringLiteral("Отк&рыть") << QStringLiteral("Открыть");
    QTest::newRow("doubled: an ampersand")
        << QStringLiteral("Ввод && вывод") << QStringLiteral("Ввод & вывод");
    QTest::newRow("doubled, then a marker") << QStringLiteral("&&&Да") << QStringLiteral("&Да");
    QTest::newRow("marker last") << QStringLiteral("Конец&") << QStringLiteral("Конец");
    QTest::newRow("no marker") << QStringLiteral("Без маркера") << QStringLiteral("Без маркера");
}

// What the operator reads of a caption, as messages and the status line name it.
void WindowTest::captionsReadAsShown() {
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QCOMPARE(gui::withoutMnemonic(caption), shown);
}

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
