#include "gui/MainWindow.h"

#include "base/OperationError.h"
#include "base/VisibleText.h"
#include "config/BuildSettings.h"
#include "gui/DesktopOpening.h"
#include "gui/FileDrops.h"
#include "gui/Guide.h"
#include "gui/JournalTab.h"
#include "gui/Mnemonic.h"
#include "gui/ObjectNames.h"
#include "gui/RecordGrid.h"
#include "gui/RecordGridPage.h"
#include "gui/StatusLine.h"
#include "gui/SummaryTab.h"
#include "import/CsvImport.h"
#include "session/OperationRunner.h"
#include "session/Session.h"
#include "update/UpdateChecker.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace gui {

namespace {

template <class Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* wrappingLabel(const QString& text, const QColor& colour) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(15);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The info (tooltip) colour behind the log and the grids.
void useInfoBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    widget->setPalette(palette);
}

// A group of controls docked at the top of its tab: the rows are added by the caller.
QGroupBox* topGroup(const QString& title, QVBoxLayout* page) {
    auto* group = new QGroupBox(title);
    group->setLayout(new QVBoxLayout);
    page->addWidget(group);
    return group;
}

QHBoxLayout* row(QGroupBox* group) {
    auto* layout = new QHBoxLayout;
    static_cast<QVBoxLayout*>(group->layout())->addLayout(layout);
    return layout;
}

// A label whose mnemonic puts the focus into `buddy`.
QLabel* labelFor(const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption);
    label->setBuddy(buddy);
    return label;
}

// A file import group: the path edit under its label, then the open and import buttons.
QGroupBox* fileImportGroup(const QString& title, const QString& pathCaption, QVBoxLayout* page,
                           QLineEdit* path, QPushButton* open, QPushButton* import) {
    QGroupBox* group = topGroup(title, page);
    row(group)->addWidget(labelFor(pathCaption, path));
    row(group)->addWidget(path);
    QHBoxLayout* buttons = row(group);
    buttons->addWidget(open);
    buttons->addWidget(import);
    buttons->addStretch();
    return group;
}

// A tab page whose groups sit at the top, the rest of the page left empty.
QWidget* pageOf(QVBoxLayout* layout) {
    layout->addStretch();
    auto* page = new QWidget;
    page->setLayout(layout);
    return page;
}

void refill(QComboBox* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
    list->setEditText(allItemsText.toString());
}

// A package's time as the questions before an export name it.
QString shownTime(const QDateTime& time) {
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

} // namespace

MainWindow::MainWindow(session::Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session), updateChecker_(new update::UpdateChecker(session.log(), this)),
      runner_(new session::OperationRunner(session, this)) {
    setObjectName(QString::fromLatin1(objectNames::mainWindow));
    setWindowTitle(appName.toString() + QStringLiteral(" Версия: ") + appVersion.toString());
    setWindowIcon(QIcon(QStringLiteral(":/tarvolin.png")));
    resize(842, 669);
    setWindowState(Qt::WindowMaximized);
    QFont windowFont(QStringLiteral("MS Reference Sans Serif"));
    windowFont.setPixelSize(13);
    setFont(windowFont);

    tabs_ = named(new QTabWidget, objectNames::tabs);
    tabs_->addTab(buildLogTab(), QStringLiteral("Логи"));
    tabs_->addTab(buildStorageTab(), QStringLiteral("Все записи"));
    tabs_->addTab(buildSelectionTab(), QStringLiteral("Выборка записей"));
    tabs_->addTab(buildImportTab(), QStringLiteral("Импорт данных"));
    tabs_->addTab(buildProcessingTab(), QStringLiteral("Обработка данных"));
    tabs_->addTab(buildExportTab(), QStringLiteral("Экспорт данных"));
    journalTab_ = new JournalTab;
    tabs_->addTab(journalTab_, QStringLiteral("Журнал выгрузок"));
    tabs_->addTab(buildAboutTab(), QStringLiteral("О программе"));
    tabs_->setCurrentWidget(logTab_);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    layout->addWidget(buildProgressPanel());
    setCentralWidget(central);

    connectOperations();
    connectButtons();
    rememberBetweenRuns();
    acceptFileDrops();
    buildSummaryTab();
    makeNextProblemAction();
    buildStatusBar();
    trackCheckedRecords();
    setUpKeyboard();

    startDelay_ = named(new QTimer(this), objectNames::startDelay);
    startDelay_->setSingleShot(true);
    startDelay_->setInterval(500);
    connect(startDelay_, &QTimer::timeout, this, &MainWindow::startSequence);
    startDelay_->start();
}

QWidget* MainWindow::buildLogTab() {
    logView_ = named(new QPlainTextEdit, objectNames::logView);
    useInfoBackground(logView_);
    // The lines are the program's: nothing types into them or undoes them, but they can be
    // selected with the mouse or the keyboard and copied. Long lines wrap at the window's edge.
    logView_->setReadOnly(true);
    logView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    logView_->setUndoRedoEnabled(false);
    logView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    logTab_ = named(new QWidget, objectNames::logTab);
    auto* layout = new QVBoxLayout(logTab_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(logView_);
    return logTab_;
}

QWidget* MainWindow::buildStorageTab() {
    storagePage_ =
        new RecordGridPage({objectNames::storageTab, objectNames::storageGrid, objectNames::storageSearch,
                            objectNames::storageCountStrip, objectNames::storageCountLabel,
                            objectNames::storageNextProblemButton, objectNames::storageProblemMessage},
                           true);
    useInfoBackground(storagePage_->grid());
    return storagePage_;
}

QWidget* MainWindow::buildSelectionTab() {
    selectionPage_ = new RecordGridPage(
        {objectNames::selectionTab, objectNames::selectionGrid, objectNames::selectionSearch,
         objectNames::selectionCountStrip, objectNames::selectionCountLabel,
         objectNames::selectionNextProblemButton, objectNames::selectionProblemMessage},
        false);
    useInfoBackground(selectionPage_->grid());
    return selectionPage_;
}

// F8 anywhere in the window, and in the grids' menus: the next record with a problem in the grid
// in front, or from another tab in the selection when it holds records, else in storage.
void MainWindow::makeNextProblemAction() {
    auto* action = new QAction(QStringLiteral("Следующая запись с замечанием"), this);
    action->setObjectName(QString::fromLatin1(objectNames::nextProblemAction));
    action->setShortcut(Qt::Key_F8);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this] {
        RecordGridPage* page = qobject_cast<RecordGridPage*>(tabs_->currentWidget());
        if (!page)
            page = selectionPage_->holdsRecords() ? selectionPage_ : storagePage_;
        tabs_->setCurrentWidget(page);
        page->goToNextProblem();
    });
    for (RecordGridPage* page : {storagePage_, selectionPage_})
        page->grid()->addMenuAction(action);
}

QWidget* MainWindow::buildImportTab() {
    auto* layout = new QVBoxLayout;

    egissoPathEdit_ = named(new QLineEdit, objectNames::egissoPathEdit);
    pickEgissoFileButton_ =
        named(new QPushButton(QStringLiteral("&Открыть")), objectNames::pickEgissoFileButton);
    importEgissoButton_ =
        named(new QPushButton(QStringLiteral("&Импортировать")), objectNames::importEgissoButton);
    fileImportGroup(QStringLiteral("Импорт из CSV файлов подготовленных к загрузке в ЕГИССО"),
                    QStringLiteral("&Выберите файл:"), layout, egissoPathEdit_, pickEgissoFileButton_,
                    importEgissoButton_);

    // The second group takes other letters of the same captions.
    sfrPathEdit_ = named(new QLineEdit, objectNames::sfrPathEdit);
    pickSfrFileButton_ = named(new QPushButton(QStringLiteral("Отк&рыть")), objectNames::pickSfrFileButton);
    importSfrButton_ = named(new QPushButton(QStringLiteral("Импор&тировать")), objectNames::importSfrButton);
    QGroupBox* sfr = fileImportGroup(QStringLiteral("Импорт из CSV файлов выгрузки из СФР"),
                                     QStringLiteral("Выберите &файл:"), layout, sfrPathEdit_,
                                     pickSfrFileButton_, importSfrButton_);
    for (const QString& warning :
         {QStringLiteral("Экспериментальная функция! Требует тестирования и отладки!!!"),
          QStringLiteral("Использовать на свой страх и риск!!!")}) {
        auto* label = new QLabel(warning);
        label->setStyleSheet(QStringLiteral("color: red;"));
        row(sfr)->addWidget(label);
    }

    egissoFileDialog_ = named(new QFileDialog(this), objectNames::egissoFileDialog);
    egissoFileDialog_->setNameFilter(QStringLiteral("CSV файлы (*.csv)"));
    sfrFileDialog_ = named(new QFileDialog(this), objectNames::sfrFileDialog);
    for (QFileDialog* dialog : {egissoFileDialog_, sfrFileDialog_})
        dialog->setFileMode(QFileDialog::ExistingFile);
    addRecentFilesGroup(layout);
    importTab_ = named(pageOf(layout), objectNames::importTab);
    return importTab_;
}

QWidget* MainWindow::buildProcessingTab() {
    auto* layout = new QVBoxLayout;

    QGroupBox* references = topGroup(QStringLiteral("Обработка справочников"), layout);
    enrichButton_ =
        named(new QPushButton(QStringLiteral("&Добавить данные из справочников")), objectNames::enrichButton);
    row(references)->addWidget(enrichButton_);

    QGroupBox* selection = topGroup(QStringLiteral("Добавление записей в выборку"), layout);
    row(selection)->addWidget(new QLabel(QStringLiteral("Добавить записи в выборку")));
    organisationFilter_ = named(new QComboBox, objectNames::organisationFilter);
    measureFilter_ = named(new QComboBox, objectNames::measureFilter);
    for (QComboBox* list : {organisationFilter_, measureFilter_}) {
        list->setEditable(true);
        list->setEditText(allItemsText.toString());
    }
    snilsFilterEdit_ = named(new QLineEdit, objectNames::snilsFilterEdit);
    QHBoxLayout* organisation = row(selection);
    organisation->addWidget(labelFor(QStringLiteral("&ОНМСЗ:"), organisationFilter_));
    organisation->addWidget(organisationFilter_, 1);
    QHBoxLayout* measure = row(selection);
    measure->addWidget(labelFor(QStringLiteral("&Мера:"), measureFilter_));
    measure->addWidget(measureFilter_, 1);
    QHBoxLayout* snils = row(selection);
    snils->addWidget(labelFor(QStringLiteral("&СНИЛС:"), snilsFilterEdit_));
    snils->addWidget(snilsFilterEdit_);
    snils->addWidget(new QLabel(QStringLiteral("* Если пусто то будут выбраны все")));
    snils->addStretch();
    selectButton_ =
        named(new QPushButton(QStringLiteral("Добавить записи в &выборку")), objectNames::selectButton);
    row(selection)->addWidget(selectButton_);

    QGroupBox* clearing = topGroup(QStringLiteral("Очистка выборки записей"), layout);
    clearSelectionButton_ = named(new QPushButton(QStringLiteral("От&чистить выборку записей")),
                                  objectNames::clearSelectionButton);
    row(clearing)->addWidget(clearSelectionButton_);

    QGroupBox* checking = topGroup(QStringLiteral("Проверка записей перед выгрузкой"), layout);
    checkButton_ = named(new QPushButton(QStringLiteral("&Проверить записи")), objectNames::checkButton);
    QHBoxLayout* checkRow = row(checking);
    checkRow->addWidget(checkButton_);
    checkRow->addWidget(new QLabel(QStringLiteral("* Проверяется выборка, а если она пуста, то все записи")));
    checkRow->addStretch();
    return named(pageOf(layout), objectNames::processingTab);
}

QWidget* MainWindow::buildExportTab() {
    auto* layout = new QVBoxLayout;

    QGroupBox* package =
        topGroup(QStringLiteral("Выгрузка данных исторических сведений в обычном режиме"), layout);
    supplierCodeEdit_ = named(new QLineEdit, objectNames::supplierCodeEdit);
    row(package)->addWidget(labelFor(QStringLiteral("Укажите &код поставщика РУВ:"), supplierCodeEdit_));
    row(package)->addWidget(supplierCodeEdit_);
    exportPackageButton_ = named(new QPushButton(QStringLiteral("&Выгрузить выбранные записи в пакет")),
                                 objectNames::exportPackageButton);
    row(package)->addWidget(exportPackageButton_);

    QGroupBox* regional =
        named(topGroup(QStringLiteral("Выгрузка данных в форматы региональных мер"), layout),
              objectNames::regionalGroup);
    regionCodeEdit_ = named(new QLineEdit(QStringLiteral("29")), objectNames::regionCodeEdit);
    row(regional)->addWidget(labelFor(QStringLiteral("Укажите код &региона:"), regionCodeEdit_));
    row(regional)->addWidget(regionCodeEdit_);
    row(regional)->addWidget(new QLabel(QStringLiteral("Что использовать в качестве суммы в записях?")));
    const std::array<QString, exports::regionalSumChoiceCount> sumCaptions = {
        QStringLiteral("Ставить &сумму"), QStringLiteral("Ставить сумму-&эквивалнет"),
        QStringLiteral("Ставить &перемноженную сумму на сумму эквивалент"),
        QStringLiteral("&Ничего не ставить")};
    for (int choice = 0; choice < exports::regionalSumChoiceCount; ++choice) {
        sumChoices_[choice] = named(new QRadioButton(sumCaptions[choice]), objectNames::sumChoices[choice]);
        row(regional)->addWidget(sumChoices_[choice]);
    }
    sumChoices_.back()->setChecked(true);
    exportRegionalButton_ =
        named(new QPushButton(QStringLiteral("Выгрузить выбранные записи в &шаблон региональных мер")),
              objectNames::exportRegionalButton);
    row(regional)->addWidget(exportRegionalButton_);

    openExportFolderButton_ = named(new QPushButton(QStringLiteral("&Открыть папку выгрузок")),
                                    objectNames::openExportFolderButton);
    layout->addWidget(openExportFolderButton_, 0, Qt::AlignLeft);
    return named(pageOf(layout), objectNames::exportTab);
}

QWidget* MainWindow::buildAboutTab() {
    auto* layout = new QVBoxLayout;
    layout->addWidget(wrappingLabel(
        QStringLiteral(
            "Данное программное обеспечение разработано для конвертации данных ЕГИССО в пакеты для загрузки "
            "сведений в ЕЦП"),
        Qt::darkBlue));
    layout->addWidget(new QLabel(QStringLiteral("Разработчик:")));
    auto* contacts = named(new QLabel(QStringLiteral(TARVOLIN_CONTACT_LINES)), objectNames::aboutContacts);
    contacts->setIndent(20);
    layout->addWidget(contacts);
    layout->addWidget(
        wrappingLabel(QStringLiteral("Разработчик не несёт ответственности за полноту, актуальность, и "
                                     "правильность предоставляемых сведений, всю ответственность "
                                     "несёт только пользователь!"),
                      Qt::red));
    layout->addWidget(named(new QLabel(QStringLiteral("Версия программы: ") + appVersion.toString()),
                            objectNames::aboutVersion));
    layout->addWidget(named(new QLabel(QStringLiteral("Дата сборки: ") + appBuildDate.toString()),
                            objectNames::aboutBuildDate));
    layout->addWidget(new QLabel(QStringLiteral("Сайт: ") + appOffSite.toString()));
    openSiteButton_ = named(new QPushButton(QStringLiteral("Открыть &сайт")), objectNames::openSiteButton);
    layout->addWidget(openSiteButton_, 0, Qt::AlignLeft);
    layout->addWidget(newGuideView(objectNames::aboutGuide), 1);
    return named(pageOf(layout), objectNames::aboutTab);
}

QWidget* MainWindow::buildProgressPanel() {
    progressPanel_ = named(new QWidget, objectNames::progressPanel);
    progressPanel_->setFixedHeight(53);
    auto* layout = new QVBoxLayout(progressPanel_);
    progressLabel_ =
        named(new QLabel(QStringLiteral("Индикатор процесса выполнения")), objectNames::progressLabel);
    progressBar_ = named(new QProgressBar, objectNames::progressBar);
    progressBar_->setRange(0, 100);
    cancelButton_ = named(new QPushButton(QStringLiteral("Отменить")), objectNames::cancelButton);
    connect(cancelButton_, &QPushButton::clicked, runner_, &session::OperationRunner::cancel);
    layout->addWidget(progressLabel_);
    auto* bar = new QHBoxLayout;
    bar->addWidget(progressBar_, 1);
    bar->addWidget(cancelButton_);
    layout->addLayout(bar);
    progressPanel_->hide();
    return progressPanel_;
}

void MainWindow::connectOperations() {
    connect(&session_.log(), &base::Log::lineAdded, this, &MainWindow::appendLogLine);
    connect(&session_, &session::Session::storageChanged, this, [this] {
        storageChanged_ = true;
        renderChangedGrids();
    });
    connect(&session_, &session::Session::selectionChanged, this, [this] {
        selectionChanged_ = true;
        renderChangedGrids();
    });
    connect(&session_, &session::Session::filterListsChanged, this, &MainWindow::refillFilterLists);
    connect(&session_, &session::Session::recordProblemsFound, this, &MainWindow::markProblemRows);
    // The marks of a check hold until the tables change.
    connect(&session_, &session::Session::storageChanged, this, [this] { markProblemRows(nullptr); });
    connect(&session_, &session::Session::selectionChanged, this, [this] { markProblemRows(nullptr); });
    base::Progress* progress = &session_.progress();
    connect(progress, &base::Progress::started, this, [this](int steps) {
        progressBar_->setRange(0, steps);
        progressBar_->setValue(0);
        progressPanel_->show();
    });
    connect(progress, &base::Progress::stepped, this, [this](int position, const QString& label) {
        progressBar_->setValue(position);
        progressLabel_->setText(label);
    });
    // The panel stays until the operation ends: a part of it may be done without a count.
    connect(progress, &base::Progress::finished, this, [this] {
        if (!runner_->isRunning())
            progressPanel_->hide();
    });
    connect(runner_, &session::OperationRunner::started, this, &MainWindow::operationStarted);
    connect(runner_, &session::OperationRunner::failed, this, &MainWindow::showFailure);
    connect(runner_, &session::OperationRunner::finished, this, &MainWindow::operationFinished);
    connect(updateChecker_, &update::UpdateChecker::finished, this, &MainWindow::askAboutUpdate);
}

void MainWindow::connectButtons() {
    // `prepare` reads the controls on the window's thread when the button is pressed and gives
    // the use case to run on the worker. The use case is named in a failure message by the
    // caption of its group and button.
    using UseCase = session::OperationRunner::UseCase;
    // An export asks first whether unchecked records should be checked.
    auto onClick = [this](QPushButton* button, const std::function<UseCase()>& prepare, Cancelling cancelling,
                          bool exports = false) {
        const auto* group = qobject_cast<const QGroupBox*>(button->parentWidget());
        const QString what = QStringLiteral("«") +
                             (group ? group->title() + QStringLiteral(": ") : QString()) +
                             withoutMnemonic(button->text()) + QStringLiteral("»");
        connect(button, &QPushButton::clicked, this, [this, what, prepare, cancelling, exports] {
            if (!exports || readyToExport())
                run(what, prepare(), cancelling);
        });
        operationControls_.append(button);
    };
    connect(pickEgissoFileButton_, &QPushButton::clicked, this,
            [this] { pickFile(egissoFileDialog_, egissoPathEdit_); });
    connect(pickSfrFileButton_, &QPushButton::clicked, this,
            [this] { pickFile(sfrFileDialog_, sfrPathEdit_); });
    // Enter in a path field starts the import of that field.
    connect(egissoPathEdit_, &QLineEdit::returnPressed, importEgissoButton_, &QPushButton::click);
    connect(sfrPathEdit_, &QLineEdit::returnPressed, importSfrButton_, &QPushButton::click);
    onClick(
        importEgissoButton_,
        [this] { return [this, path = egissoPathEdit_->text()] { return session_.importEgisso(path); }; },
        Cancelling::Possible);
    onClick(
        importSfrButton_,
        [this] { return [this, path = sfrPathEdit_->text()] { return session_.importSfr(path); }; },
        Cancelling::Possible);
    onClick(
        enrichButton_, [this] { return [this] { return session_.enrich(); }; }, Cancelling::Impossible);
    onClick(
        selectButton_,
        [this] {
            return [this, filter = store::SelectionFilter{
                              organisationFilter_->currentText(), measureFilter_->currentText(),
                              snilsFilterEdit_->text()}] { return session_.select(filter); };
        },
        Cancelling::Impossible);
    onClick(
        clearSelectionButton_, [this] { return [this] { return session_.clearSelection(); }; },
        Cancelling::Impossible);
    onClick(
        checkButton_, [this] { return [this] { return session_.checkRecords(); }; }, Cancelling::Possible);
    const QString exportWhat = QStringLiteral("«Выгрузка данных исторических сведений в обычном режиме: ") +
                               withoutMnemonic(exportPackageButton_->text()) + QStringLiteral("»");
    connect(exportPackageButton_, &QPushButton::clicked, this, [this, exportWhat] {
        if (readyToExport())
            exportPackage(exportWhat);
    });
    operationControls_.append(exportPackageButton_);
    onClick(
        exportRegionalButton_,
        [this] {
            return [this, request = exports::RegionalRequest{regionCodeEdit_->text(), chosenRegionalSum()}] {
                return session_.exportRegional(request);
            };
        },
        Cancelling::Possible, true);
    connect(journalTab_, &JournalTab::withdrawRequested, this, &MainWindow::withdrawPackage);
    operationControls_.append(journalTab_->withdrawButton());
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (tabs_->currentWidget() == journalTab_)
            refreshJournal();
    });
    connect(openSiteButton_, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(appOffSite.toString())); });
    connect(openExportFolderButton_, &QPushButton::clicked, this,
            [this] { openWithDesktop(session_.folder().exportDir, this); });
}

// A failure a use case cannot handle is shown in a message box; the window goes on. A click
// made while an operation runs is dropped, never run afterwards.
bool MainWindow::run(const QString& what, const session::OperationRunner::UseCase& useCase,
                     Cancelling cancelling, bool reportsSuccess, std::function<void()> then) {
    if (!runner_->start(what, cancelling != Cancelling::Impossible, useCase))
        return false;
    runningReportsSuccess_ = reportsSuccess;
    afterRunning_ = std::move(then);
    return true;
}

// The journal is asked first, off the window's thread; the operator then decides whether records
// that went out before go again, and whether records that correct what went out go, «Нет» being
// the answer that sends nothing twice.
void MainWindow::exportPackage(const QString& what) {
    auto sent = std::make_shared<session::SentBeforeOutcome>();
    const QString code = supplierCodeEdit_->text();
    run(
        what,
        [this, sent] {
            *sent = session_.sentBefore();
            return base::Outcome(*sent);
        },
        Cancelling::Impossible, false,
        [this, what, sent, code] {
            session::ResendChoice resend;
            resend.sentBefore =
                sent->count > 0 &&
                askToSend(QString::number(sent->count) + QStringLiteral(" записей уже выгружались (пакет ") +
                              sent->packageFile + QStringLiteral(", дата ") + shownTime(sent->packageTime) +
                              QStringLiteral("). Выгрузить их повторно?"),
                          objectNames::resendQuestion);
            resend.corrections = sent->correctionCount > 0 &&
                                 askToSend(QString::number(sent->correctionCount) +
                                               QStringLiteral(" записей исправляют уже выгруженные (пакет ") +
                                               sent->correctionPackageFile + QStringLiteral(", дата ") +
                                               shownTime(sent->correctionPackageTime) +
                                               QStringLiteral("). Выгрузить исправления?"),
                                           objectNames::correctionsQuestion);
            run(
                what, [this, code, resend] { return base::Outcome(session_.exportPackage(code, resend)); },
                Cancelling::Possible);
        });
}

bool MainWindow::askToSend(const QString& text, const char* objectName) {
    QMessageBox question(QMessageBox::Question, appName.toString(), text, QMessageBox::Yes | QMessageBox::No,
                         this);
    question.setObjectName(QString::fromLatin1(objectName));
    question.setDefaultButton(QMessageBox::No);
    question.setTextFormat(Qt::PlainText);
    return question.exec() == QMessageBox::Yes;
}

// The list is read off the window's thread, like everything the session holds.
void MainWindow::refreshJournal() {
    auto listing = std::make_shared<session::JournalListing>();
    run(
        QStringLiteral("«Журнал выгрузок»"),
        [this, listing] {
            *listing = session_.listPackages();
            return base::Outcome(*listing);
        },
        Cancelling::Impossible, false, [this, listing] { journalTab_->showPackages(listing->packages); });
}

void MainWindow::withdrawPackage(const QString& fileName) {
    run(
        QStringLiteral("«Журнал выгрузок: Отметить как отклонённый»"),
        [this, fileName] { return session_.withdrawPackage(fileName); }, Cancelling::Impossible, true,
        [this] { refreshJournal(); });
}

void MainWindow::buildSummaryTab() {
    summaryTab_ = new SummaryTab;
    tabs_->insertTab(tabs_->indexOf(selectionPage_) + 1, summaryTab_, QStringLiteral("Сводка"));
    connect(summaryTab_, &SummaryTab::refreshRequested, this, &MainWindow::refreshSummary);
    operationControls_.append(summaryTab_->refreshButton());
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (tabs_->currentWidget() == summaryTab_ && summaryStale_)
            refreshSummary();
    });
    // Any other operation may have changed the records, the selection or the journal.
    connect(runner_, &session::OperationRunner::finished, this, [this] {
        if (std::exchange(summaryRunning_, false))
            return;
        summaryStale_ = true;
        if (tabs_->currentWidget() == summaryTab_)
            refreshSummary();
    });
}

// Worked out off the window's thread, like everything the session holds.
void MainWindow::refreshSummary() {
    auto outcome = std::make_shared<session::SummaryOutcome>();
    const bool started = run(
        QStringLiteral("«Сводка: Обновить»"),
        [this, outcome] {
            *outcome = session_.summarise();
            return base::Outcome(*outcome);
        },
        Cancelling::Impossible, false,
        [this, outcome] {
            summaryStale_ = false;
            summaryTab_->showSummary(outcome->summary, outcome->wholeStorage);
        });
    summaryRunning_ = summaryRunning_ || started;
}

// The controls that start operations wait until this one has ended.
void MainWindow::operationStarted(const QString& what, bool cancellable) {
    for (QWidget* control : operationControls_)
        control->setEnabled(false);
    runningOperation_ = what;
    operationClock_.start();
    progressLabel_->setText(what);
    progressBar_->setRange(0, 0); // busy until the operation counts its steps
    cancelButton_->setVisible(cancellable);
    cancelButton_->setEnabled(cancellable);
    progressPanel_->show();
}

// The window stays on the tab the operator works on; the log comes to the front only with an
// error to read.
void MainWindow::operationFinished(const base::Outcome& outcome) {
    if (outcome.reportedError())
        tabs_->setCurrentWidget(logTab_);
    reportOutcome(outcome);
    renderChangedGrids();
    progressPanel_->hide();
    for (QWidget* control : operationControls_)
        control->setEnabled(true);
    const std::function<void()> then = std::exchange(afterRunning_, {});
    if (closeWhenIdle_)
        QTimer::singleShot(0, this, &QWidget::close);
    else if (then && !outcome.cancelled)
        then();
}

void MainWindow::renderChangedGrids() {
    if (runner_->isRunning())
        return;
    if (storageChanged_)
        storagePage_->render(session_.storage());
    if (selectionChanged_)
        selectionPage_->render(session_.selection());
    storageChanged_ = selectionChanged_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!runner_->isRunning()) {
        memory_.setGeometry(saveGeometry());
        event->accept();
        return;
    }
    event->ignore();
    if (closeWhenIdle_)
        return;
    QMessageBox question(
        QMessageBox::Question, appName.toString(),
        QStringLiteral("Выполняется операция %1. Прервать её и закрыть программу?").arg(runningOperation_),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QString::fromLatin1(objectNames::closeWhileRunningQuestion));
    question.setTextFormat(Qt::PlainText);
    if (question.exec() != QMessageBox::Yes)
        return;
    // An operation that cannot be cancelled is waited for; the window stays responsive meanwhile.
    closeWhenIdle_ = true;
    runner_->cancel();
    if (!runner_->isRunning()) // it ended while the question was open
        QTimer::singleShot(0, this, &QWidget::close);
}

// The message may name text from a file: it is shown as plain text, never as markup.
void MainWindow::showFailure(const QString& message) {
    failure_ = message; // the box is open while the operation's end arrives
    QMessageBox box(QMessageBox::Critical, appName.toString(),
                    base::visibleText(message, base::LineBreaks::Kept), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The sum choices are exclusive and one of them is always checked.
exports::RegionalSum MainWindow::chosenRegionalSum() const {
    const auto checked =
        std::find_if(sumChoices_.begin(), sumChoices_.end(), [](QRadioButton* b) { return b->isChecked(); });
    return exports::regionalSumChoice(static_cast<int>(checked - sumChoices_.begin()) + 1);
}

// Runs once, when the window is already on screen. The start runs on the worker, and the
// operation controls wait for them like for any operation.
void MainWindow::startSequence() {
    storageChanged_ = selectionChanged_ = true;
    // The update block follows the references in the log, as it always has: the request goes
    // out once they are loaded, and its answer is logged whenever it comes.
    connect(runner_, &session::OperationRunner::finished, updateChecker_, &update::UpdateChecker::check,
            Qt::SingleShotConnection);
    run(
        QStringLiteral("запуск программы"), [this] { return session_.start(); }, Cancelling::Impossible,
        false);
}

// Every line is a block of its own: the first one too, even when it is empty.
void MainWindow::appendLogLine(const QString& line) {
    QTextCursor cursor(logView_->document());
    cursor.movePosition(QTextCursor::End);
    if (logStarted_)
        cursor.insertBlock();
    cursor.insertText(line);
    logStarted_ = true;
    QScrollBar* scroll = logView_->verticalScrollBar();
    scroll->setValue(scroll->maximum());
}

// Rows of records with a problem are tinted in both grids, red for an error, yellow for warnings
// alone, and say what is wrong as a tooltip.
void MainWindow::markProblemRows(const std::shared_ptr<const store::RecordNotes>& notes) {
    const QColor errorTint(255, 214, 214);
    const QColor warningTint(255, 243, 196);
    storagePage_->setRowNotes(notes, errorTint, warningTint);
    selectionPage_->setRowNotes(notes, errorTint, warningTint);
}

void MainWindow::refillFilterLists(const QStringList& organisations, const QStringList& measures) {
    refill(organisationFilter_, organisations);
    refill(measureFilter_, measures);
}

// A dismissed dialog keeps the path the edit already holds. The window takes the activation back
// itself: where no window manager hands it back, the closed dialog kept it, and the window's
// mnemonics and shortcuts, which answer only in the active window, then took no key.
void MainWindow::pickFile(QFileDialog* dialog, QLineEdit* target) {
    const bool accepted = dialog->exec() == QDialog::Accepted;
    activateWindow();
    if (accepted && !dialog->selectedFiles().isEmpty())
        target->setText(QDir::toNativeSeparators(dialog->selectedFiles().constFirst()));
}

// A newer version is offered; once the operator accepts and the address passes the check, it is
// handed to the browser and the program ends.
void MainWindow::askAboutUpdate(const update::UpdateResult& result) {
    if (result.offer.isEmpty())
        return;
    QMessageBox question(QMessageBox::Question, appName.toString(), result.offer,
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setObjectName(QString::fromLatin1(objectNames::updateOfferQuestion));
    // The offer holds the server's texts: shown as they are, never read as markup.
    question.setTextFormat(Qt::PlainText);
    if (question.exec() != QMessageBox::Ok)
        return;
    const QString address = updateChecker_->acceptOffer(result);
    if (address.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(address));
    close();
}

void MainWindow::rememberBetweenRuns() {
    // Without a stored place the window starts maximised, as set above; Qt moves a stored place
    // that lies off every screen back onto one.
    if (const QByteArray geometry = memory_.geometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
    supplierCodeEdit_->setText(memory_.supplierCode());
    if (const QString region = memory_.regionCode(); !region.isEmpty())
        regionCodeEdit_->setText(region);
    if (const int choice = memory_.sumChoice(); choice > 0)
        sumChoices_[choice - 1]->setChecked(true);
    connect(supplierCodeEdit_, &QLineEdit::textChanged, this,
            [this](const QString& code) { memory_.setSupplierCode(code); });
    connect(regionCodeEdit_, &QLineEdit::textChanged, this,
            [this](const QString& code) { memory_.setRegionCode(code); });
    for (int choice = 0; choice < exports::regionalSumChoiceCount; ++choice) {
        connect(sumChoices_[choice], &QRadioButton::toggled, this, [this, choice](bool checked) {
            if (checked)
                memory_.setSumChoice(choice + 1);
        });
    }
    for (QFileDialog* dialog : {egissoFileDialog_, sfrFileDialog_}) {
        if (const QString folder = memory_.lastFolder(dialog->objectName()); !folder.isEmpty())
            dialog->setDirectory(folder);
        connect(dialog, &QFileDialog::fileSelected, this, [this, dialog](const QString& file) {
            memory_.setLastFolder(dialog->objectName(), QFileInfo(file).absolutePath());
        });
    }
    // Only a file the session took whole comes here, whichever way it was imported.
    connect(&session_, &session::Session::fileImported, this, [this](const QString& path) {
        memory_.addRecentFile(path);
        showRecentFiles();
    });
    showRecentFiles();
}

// The files imported last, under the two import groups; a double click or Enter imports one again.
void MainWindow::addRecentFilesGroup(QVBoxLayout* page) {
    QGroupBox* group = topGroup(QStringLiteral("Последние импортированные файлы"), page);
    recentFilesList_ = named(new QListWidget, objectNames::recentFilesList);
    recentFilesList_->setMaximumHeight(recentFilesList_->fontMetrics().height() *
                                           (WindowMemory::recentFileCount + 1) +
                                       2 * recentFilesList_->frameWidth());
    row(group)->addWidget(recentFilesList_);
    row(group)->addWidget(new QLabel(
        QStringLiteral("Двойной щелчок или Enter импортирует файл снова. Файл можно также перетащить "
                       "в окно: его вид определится по первой строке.")));
    connect(recentFilesList_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        importFiles(QStringLiteral("«Последние импортированные файлы»"), {item->text()});
    });
    operationControls_.append(recentFilesList_);
}

void MainWindow::showRecentFiles() {
    recentFilesList_->clear();
    recentFilesList_->addItems(memory_.recentFiles());
}

void MainWindow::importFiles(const QString& what, const QStringList& paths) {
    auto imported = std::make_shared<session::FileImportOutcome>();
    run(
        what,
        [this, paths, imported] {
            *imported = session_.importFiles(paths);
            return base::Outcome(*imported);
        },
        Cancelling::Possible, true,
        [this, imported] {
            for (const session::FileImportOutcome::File& file : imported->files) {
                if (file.layout)
                    (file.layout == &imports::sfrLayout() ? sfrPathEdit_ : egissoPathEdit_)
                        ->setText(QDir::toNativeSeparators(file.path));
            }
            showRecentFiles(); // a file of the list that has gone since leaves it
        });
}

// The path fields (and the log, were it editable) would take a dropped file as its URL text: the
// window takes their drops too.
void MainWindow::acceptFileDrops() {
    auto* drops = new FileDrops(this, {egissoPathEdit_, sfrPathEdit_, logView_->viewport()},
                                [this] { return runner_->isRunning(); });
    connect(drops, &FileDrops::filesDropped, this, [this](const QStringList& paths) {
        importFiles(QStringLiteral("«Импорт перетащенного файла»"), paths);
    });
    connect(drops, &FileDrops::notFilesDropped, this, [this](const QString& what) {
        session_.log().error(
            QStringLiteral("Перетащен не файл с диска компьютера («") + what +
            QStringLiteral("»): импортировать можно только CSV-файлы, перетащенные из папки"));
        tabs_->setCurrentWidget(logTab_);
    });
}

void MainWindow::buildStatusBar() {
    statusLine_ = new StatusLine;
    statusBar()->addWidget(statusLine_, 1);
}

// A step the operator did not ask for (the start, the journal's list, the question before an
// export) is told only when it went wrong; a failure is told as the operation's first error.
void MainWindow::reportOutcome(const base::Outcome& outcome) {
    base::Outcome shown = outcome;
    if (!failure_.isEmpty())
        shown.errors.prepend(std::exchange(failure_, QString()));
    if (runningReportsSuccess_ || shown.reportedError())
        statusLine_->showOutcome(runningOperation_, shown,
                                 std::chrono::milliseconds(operationClock_.elapsed()));
}

// A check that ran to its end marks its records checked until they change: only a finished check
// sends the problems it found.
void MainWindow::trackCheckedRecords() {
    connect(&session_, &session::Session::recordProblemsFound, this, [this] { recordsChecked_ = true; });
    for (auto changed : {&session::Session::storageChanged, &session::Session::selectionChanged})
        connect(&session_, changed, this, [this] { recordsChecked_ = false; });
}

// An empty selection exports nothing, so there is nothing to ask about. «Проверить» runs the check
// and stops there: the operator looks at what it found before exporting.
bool MainWindow::readyToExport() {
    if (recordsChecked_ || session_.selection().rowCount() == 0)
        return true;
    QMessageBox question(QMessageBox::Question, appName.toString(),
                         QStringLiteral("Записи не проверены. Проверить перед выгрузкой?"),
                         QMessageBox::NoButton, this);
    question.setObjectName(QString::fromLatin1(objectNames::checkFirstQuestion));
    QPushButton* check = question.addButton(QStringLiteral("Проверить"), QMessageBox::AcceptRole);
    QPushButton* unchecked =
        question.addButton(QStringLiteral("Выгрузить без проверки"), QMessageBox::DestructiveRole);
    question.setEscapeButton(question.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole));
    question.setDefaultButton(check);
    question.exec();
    if (question.clickedButton() == check)
        checkButton_->click();
    return question.clickedButton() == unchecked;
}

// Keys that work wherever the focus is (a grid, an edit): switching tabs, choosing the file to
// import, the help. Enter presses the focused button, and in a tab's edit its main button.
void MainWindow::setUpKeyboard() {
    const auto onKeys = [this](const QList<QKeySequence>& keys, const std::function<void()>& action) {
        for (const QKeySequence& key : keys)
            connect(new QShortcut(key, this), &QShortcut::activated, this, action);
    };
    const auto turnTabs = [this](int by) {
        tabs_->setCurrentIndex((tabs_->currentIndex() + by + tabs_->count()) % tabs_->count());
    };
    onKeys(QKeySequence::keyBindings(QKeySequence::NextChild) +
               QList{QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
           [turnTabs] { turnTabs(1); });
    onKeys(QKeySequence::keyBindings(QKeySequence::PreviousChild) +
               QList{QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
           [turnTabs] { turnTabs(-1); });
    onKeys(QKeySequence::keyBindings(QKeySequence::Open), [this] { chooseImportFile(); });
    onKeys(QKeySequence::keyBindings(QKeySequence::HelpContents), [this] { showHelp(); });

    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(true);
    for (QPushButton* main : {importEgissoButton_, selectButton_, exportPackageButton_})
        main->setDefault(true);
    connect(snilsFilterEdit_, &QLineEdit::returnPressed, selectButton_, &QPushButton::click);
    connect(supplierCodeEdit_, &QLineEdit::returnPressed, exportPackageButton_, &QPushButton::click);
    connect(regionCodeEdit_, &QLineEdit::returnPressed, exportRegionalButton_, &QPushButton::click);
}

// The file is chosen from any tab; the import tab comes forward, so that Enter imports it.
void MainWindow::chooseImportFile() {
    tabs_->setCurrentWidget(importTab_);
    pickFile(egissoFileDialog_, egissoPathEdit_);
    egissoPathEdit_->setFocus();
}

void MainWindow::showHelp() {
    if (!helpWindow_) {
        helpWindow_ = named(new QDialog(this), objectNames::helpWindow);
        helpWindow_->setWindowTitle(QStringLiteral("Справка: ") + appName.toString());
        helpWindow_->resize(720, 640);
        auto* layout = new QVBoxLayout(helpWindow_);
        layout->addWidget(newGuideView(objectNames::helpGuide));
    }
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

} // namespace gui
