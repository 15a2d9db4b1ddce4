#include "gui/MainWindow.h"

#include "base/OperationError.h"
#include "base/VisibleText.h"
#include "config/BuildSettings.h"
#include "gui/RecordGrid.h"
#include "session/OperationRunner.h"
#include "session/Session.h"
#include "store/RecordTableModel.h"
#include "update/UpdateChecker.h"

#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The caption row turns into a coloured header once the grid holds rows.
const QString fixedRowStyle = QStringLiteral("QHeaderView::section { background-color: rgb(255, 169, 92); }");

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

// A file import group: the path edit under its label, then the open and import buttons.
QGroupBox* fileImportGroup(const QString& title, QVBoxLayout* page, QLineEdit* path, QPushButton* open,
                           QPushButton* import) {
    QGroupBox* group = topGroup(title, page);
    row(group)->addWidget(new QLabel(QStringLiteral("Выберите файл:")));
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

RecordGrid* makeGrid(const char* name, RecordTableModel* model, bool resizable) {
    auto* grid = named(new RecordGrid(resizable), name);
    grid->setModel(model);
    useInfoBackground(grid);
    return grid;
}

// Shows the table anew: captions, widths from the captions, the count under the grid.
void renderGrid(RecordGrid* grid, RecordTableModel* model, QLabel* count, const RecordTable& table) {
    model->render(table);
    grid->showCaptions(model->rowCount() > 0 ? fixedRowStyle : QString());
    for (int column = 0; column < model->columnCount(); ++column)
        grid->setColumnWidth(column, RecordTableModel::columnWidth(column));
    count->setText(model->countText());
}

QWidget* gridPage(QTableView* grid, const char* stripName, QLabel* count) {
    auto* strip = named(new QWidget, stripName);
    strip->setFixedHeight(22);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(4, 0, 4, 0);
    stripLayout->addWidget(count);
    stripLayout->addStretch();

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    layout->addWidget(strip);
    return page;
}

void refill(QComboBox* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
    list->setEditText(allItemsText.toString());
}

} // namespace

TF_main::TF_main(Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session), updateChecker_(new UpdateChecker(session.log(), this)),
      runner_(new OperationRunner(session, this)) {
    setObjectName(QStringLiteral("F_main"));
    setWindowTitle(appName.toString() + QStringLiteral(" Версия: ") + appVersion.toString());
    setWindowIcon(QIcon(QStringLiteral(":/tarvolin.png")));
    resize(842, 669);
    setWindowState(Qt::WindowMaximized);
    QFont windowFont(QStringLiteral("MS Reference Sans Serif"));
    windowFont.setPixelSize(13);
    setFont(windowFont);

    PC_data = named(new QTabWidget, "PC_data");
    PC_data->addTab(buildLogTab(), QStringLiteral("Логи"));
    PC_data->addTab(buildStorageTab(), QStringLiteral("Все записи"));
    PC_data->addTab(buildSelectTab(), QStringLiteral("Выборка записей"));
    PC_data->addTab(buildImportTab(), QStringLiteral("Импорт данных"));
    PC_data->addTab(buildProcessingTab(), QStringLiteral("Обработка данных"));
    PC_data->addTab(buildExportTab(), QStringLiteral("Экспорт данных"));
    PC_data->addTab(buildAboutTab(), QStringLiteral("О программе"));
    PC_data->setCurrentWidget(TS_Log);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PC_data);
    layout->addWidget(buildProgressPanel());
    setCentralWidget(central);

    connectOperations();
    connectButtons();

    startDelay = named(new QTimer(this), "T_update");
    startDelay->setSingleShot(true);
    startDelay->setInterval(500);
    connect(startDelay, &QTimer::timeout, this, &TF_main::startSequence);
    startDelay->start();
}

QWidget* TF_main::buildLogTab() {
    M_Log = named(new QPlainTextEdit, "M_Log");
    useInfoBackground(M_Log);
    M_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    M_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    TS_Log = named(new QWidget, "TS_Log");
    auto* layout = new QVBoxLayout(TS_Log);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(M_Log);
    return TS_Log;
}

QWidget* TF_main::buildStorageTab() {
    storageModel = new RecordTableModel(this);
    SG_StorageData = makeGrid("SG_StorageData", storageModel, true);
    L_StorageData_StatLabel = named(new QLabel, "L_StorageData_StatLabel");
    return named(gridPage(SG_StorageData, "P_StorageData_Stat", L_StorageData_StatLabel), "TS_StorageData");
}

QWidget* TF_main::buildSelectTab() {
    selectModel = new RecordTableModel(this);
    SG_SelectData = makeGrid("SG_SelectData", selectModel, false);
    L_SelectData_StatLabel = named(new QLabel, "L_SelectData_StatLabel");
    return named(gridPage(SG_SelectData, "P_SelectData_Stat", L_SelectData_StatLabel), "TS_SelectData");
}

QWidget* TF_main::buildImportTab() {
    auto* layout = new QVBoxLayout;

    E_ImportCsv1_openFile = named(new QLineEdit, "E_ImportCsv1_openFile");
    B_ImportCsv1_openFile = named(new QPushButton(QStringLiteral("Открыть")), "B_ImportCsv1_openFile");
    B_ImportCsv1_run = named(new QPushButton(QStringLiteral("Импортировать")), "B_ImportCsv1_run");
    fileImportGroup(QStringLiteral("Импорт из CSV файлов подготовленных к загрузке в ЕГИССО"), layout,
                    E_ImportCsv1_openFile, B_ImportCsv1_openFile, B_ImportCsv1_run);

    E_ImportCsv2_openFile = named(new QLineEdit, "E_ImportCsv2_openFile");
    pickSfrFileButton = named(new QPushButton(QStringLiteral("Открыть")), "BitBtn4");
    importSfrButton = named(new QPushButton(QStringLiteral("Импортировать")), "BitBtn3");
    QGroupBox* sfr = fileImportGroup(QStringLiteral("Импорт из CSV файлов выгрузки из СФР"), layout,
                                     E_ImportCsv2_openFile, pickSfrFileButton, importSfrButton);
    for (const QString& warning :
         {QStringLiteral("Экспериментальная функция! Требует тестирования и отладки!!!"),
          QStringLiteral("Использовать на свой страх и риск!!!")}) {
        auto* label = new QLabel(warning);
        label->setStyleSheet(QStringLiteral("color: red;"));
        row(sfr)->addWidget(label);
    }

    OD_ImportCsv1_openFile = named(new QFileDialog(this), "OD_ImportCsv1_openFile");
    OD_ImportCsv1_openFile->setNameFilter(QStringLiteral("CSV файлы (*.csv)"));
    OD_ImportCsv2_openFile = named(new QFileDialog(this), "OD_ImportCsv2_openFile");
    for (QFileDialog* dialog : {OD_ImportCsv1_openFile, OD_ImportCsv2_openFile})
        dialog->setFileMode(QFileDialog::ExistingFile);
    return named(pageOf(layout), "TS_Import");
}

QWidget* TF_main::buildProcessingTab() {
    auto* layout = new QVBoxLayout;

    QGroupBox* references = topGroup(QStringLiteral("Обработка справочников"), layout);
    B_addSprInfo = named(new QPushButton(QStringLiteral("Добавить данные из справочников")), "B_addSprInfo");
    row(references)->addWidget(B_addSprInfo);

    QGroupBox* selection = topGroup(QStringLiteral("Добавление записей в выборку"), layout);
    row(selection)->addWidget(new QLabel(QStringLiteral("Добавить записи в выборку")));
    CB_filter_ONMSZ = named(new QComboBox, "CB_filter_ONMSZ");
    CB_filter_Mera = named(new QComboBox, "CB_filter_Mera");
    for (QComboBox* list : {CB_filter_ONMSZ, CB_filter_Mera}) {
        list->setEditable(true);
        list->setEditText(allItemsText.toString());
    }
    E_filter_SNILS = named(new QLineEdit, "E_filter_SNILS");
    QHBoxLayout* organisation = row(selection);
    organisation->addWidget(new QLabel(QStringLiteral("ОНМСЗ:")));
    organisation->addWidget(CB_filter_ONMSZ, 1);
    QHBoxLayout* measure = row(selection);
    measure->addWidget(new QLabel(QStringLiteral("Мера:")));
    measure->addWidget(CB_filter_Mera, 1);
    QHBoxLayout* snils = row(selection);
    snils->addWidget(new QLabel(QStringLiteral("СНИЛС:")));
    snils->addWidget(E_filter_SNILS);
    snils->addWidget(new QLabel(QStringLiteral("* Если пусто то будут выбраны все")));
    snils->addStretch();
    selectButton = named(new QPushButton(QStringLiteral("Добавить записи в выборку")), "BitBtn2");
    row(selection)->addWidget(selectButton);

    QGroupBox* clearing = topGroup(QStringLiteral("Очистка выборки записей"), layout);
    clearSelectionButton = named(new QPushButton(QStringLiteral("Отчистить выборку записей")), "BitBtn1");
    row(clearing)->addWidget(clearSelectionButton);

    QGroupBox* checking = topGroup(QStringLiteral("Проверка записей перед выгрузкой"), layout);
    B_checkRecords = named(new QPushButton(QStringLiteral("Проверить записи")), "B_checkRecords");
    QHBoxLayout* checkRow = row(checking);
    checkRow->addWidget(B_checkRecords);
    checkRow->addWidget(new QLabel(QStringLiteral("* Проверяется выборка, а если она пуста, то все записи")));
    checkRow->addStretch();
    return named(pageOf(layout), "TS_Processing");
}

QWidget* TF_main::buildExportTab() {
    auto* layout = new QVBoxLayout;

    QGroupBox* package =
        topGroup(QStringLiteral("Выгрузка данных исторических сведений в обычном режиме"), layout);
    row(package)->addWidget(new QLabel(QStringLiteral("Укажите код поставщика РУВ:")));
    E_ExportKodPIRuv = named(new QLineEdit, "E_ExportKodPIRuv");
    row(package)->addWidget(E_ExportKodPIRuv);
    B_exportSelectDataToCSFile = named(new QPushButton(QStringLiteral("Выгрузить выбранные записи в пакет")),
                                       "B_exportSelectDataToCSFile");
    row(package)->addWidget(B_exportSelectDataToCSFile);

    QGroupBox* regional =
        named(topGroup(QStringLiteral("Выгрузка данных в форматы региональных мер"), layout), "GroupBox7");
    row(regional)->addWidget(new QLabel(QStringLiteral("Укажите код региона:")));
    E_ExportKodRegiona = named(new QLineEdit(QStringLiteral("29")), "E_ExportKodRegiona");
    row(regional)->addWidget(E_ExportKodRegiona);
    row(regional)->addWidget(new QLabel(QStringLiteral("Что использовать в качестве суммы в записях?")));
    RB_export_summ1 = named(new QRadioButton(QStringLiteral("Ставить сумму")), "RB_export_summ1");
    RB_export_summ2 = named(new QRadioButton(QStringLiteral("Ставить сумму-эквивалнет")), "RB_export_summ2");
    RB_export_summ3 =
        named(new QRadioButton(QStringLiteral("Ставить перемноженную сумму на сумму эквивалент")),
              "RB_export_summ3");
    RB_export_summ4 = named(new QRadioButton(QStringLiteral("Ничего не ставить")), "RB_export_summ4");
    RB_export_summ4->setChecked(true);
    for (QRadioButton* choice : {RB_export_summ1, RB_export_summ2, RB_export_summ3, RB_export_summ4})
        row(regional)->addWidget(choice);
    B_exportSelectDataTo5Xlsx =
        named(new QPushButton(QStringLiteral("Выгрузить выбранные записи в шаблон региональных мер")),
              "B_exportSelectDataTo5Xlsx");
    row(regional)->addWidget(B_exportSelectDataTo5Xlsx);
    return named(pageOf(layout), "TS_Export");
}

QWidget* TF_main::buildAboutTab() {
    auto* layout = new QVBoxLayout;
    layout->addWidget(wrappingLabel(
        QStringLiteral(
            "Данное программное обеспечение разработано для конвертации данных ЕГИССО в пакеты для загрузки "
            "сведений в ЕЦП"),
        Qt::darkBlue));
    layout->addWidget(new QLabel(QStringLiteral("Разработчик:")));
    auto* contacts = named(new QLabel(QStringLiteral(TARVOLIN_CONTACT_LINES)), "L_About_contacts");
    contacts->setIndent(20);
    layout->addWidget(contacts);
    layout->addWidget(
        wrappingLabel(QStringLiteral("Разработчик не несёт ответственности за полноту, актуальность, и "
                                     "правильность предоставляемых сведений, всю ответственность "
                                     "несёт только пользователь!"),
                      Qt::red));
    layout->addWidget(
        named(new QLabel(QStringLiteral("Версия программы: ") + appVersion.toString()), "L_About_version"));
    layout->addWidget(
        named(new QLabel(QStringLiteral("Дата сборки: ") + appBuildDate.toString()), "L_About_dataBuild"));
    layout->addWidget(new QLabel(QStringLiteral("Сайт: ") + appOffSite.toString()));
    B_OpenOffSite = named(new QPushButton(QStringLiteral("Открыть сайт")), "B_OpenOffSite");
    layout->addWidget(B_OpenOffSite, 0, Qt::AlignLeft);
    return named(pageOf(layout), "TS_About");
}

QWidget* TF_main::buildProgressPanel() {
    P_Progress = named(new QWidget, "P_Progress");
    P_Progress->setFixedHeight(53);
    auto* layout = new QVBoxLayout(P_Progress);
    L_Progress = named(new QLabel(QStringLiteral("Индикатор процесса выполнения")), "L_Progress");
    PB_Progress = named(new QProgressBar, "PB_Progress");
    PB_Progress->setRange(0, 100);
    B_Progress_cancel = named(new QPushButton(QStringLiteral("Отменить")), "B_Progress_cancel");
    connect(B_Progress_cancel, &QPushButton::clicked, runner_, &OperationRunner::cancel);
    layout->addWidget(L_Progress);
    auto* bar = new QHBoxLayout;
    bar->addWidget(PB_Progress, 1);
    bar->addWidget(B_Progress_cancel);
    layout->addLayout(bar);
    P_Progress->hide();
    return P_Progress;
}

void TF_main::connectOperations() {
    connect(&session_.log(), &Log::lineAdded, this, &TF_main::appendLogLine);
    connect(&session_, &Session::logTabRequested, this, [this] { PC_data->setCurrentWidget(TS_Log); });
    connect(&session_, &Session::storageChanged, this, [this] {
        storageChanged = true;
        renderChangedGrids();
    });
    connect(&session_, &Session::selectionChanged, this, [this] {
        selectionChanged = true;
        renderChangedGrids();
    });
    connect(&session_, &Session::filterListsChanged, this, &TF_main::refillFilterLists);
    connect(&session_, &Session::recordProblemsFound, this, &TF_main::markProblemRows);
    // The marks of a check hold until the tables change.
    connect(&session_, &Session::storageChanged, this, [this] { markProblemRows(nullptr); });
    connect(&session_, &Session::selectionChanged, this, [this] { markProblemRows(nullptr); });
    Progress* progress = &session_.progress();
    connect(progress, &Progress::started, this, [this](int steps) {
        PB_Progress->setRange(0, steps);
        PB_Progress->setValue(0);
        P_Progress->show();
    });
    connect(progress, &Progress::stepped, this, [this](int position, const QString& label) {
        PB_Progress->setValue(position);
        L_Progress->setText(label);
    });
    // The panel stays until the operation ends: a part of it may be done without a count.
    connect(progress, &Progress::finished, this, [this] {
        if (!runner_->isRunning())
            P_Progress->hide();
    });
    connect(runner_, &OperationRunner::started, this, &TF_main::operationStarted);
    connect(runner_, &OperationRunner::failed, this, &TF_main::showFailure);
    connect(runner_, &OperationRunner::finished, this, &TF_main::operationFinished);
    connect(updateChecker_, &UpdateChecker::finished, this, &TF_main::askAboutUpdate);
}

void TF_main::connectButtons() {
    // `prepare` reads the controls on the window's thread when the button is pressed and gives
    // the use case to run on the worker. The use case is named in a failure message by the
    // caption of its group and button.
    using UseCase = std::function<void()>;
    auto onClick = [this](QPushButton* button, const std::function<UseCase()>& prepare, bool cancellable) {
        const auto* group = qobject_cast<const QGroupBox*>(button->parentWidget());
        const QString what = QStringLiteral("«") +
                             (group ? group->title() + QStringLiteral(": ") : QString()) + button->text() +
                             QStringLiteral("»");
        connect(button, &QPushButton::clicked, this,
                [this, what, prepare, cancellable] { run(what, prepare(), cancellable); });
        operationControls.append(button);
    };
    connect(B_ImportCsv1_openFile, &QPushButton::clicked, this,
            [this] { pickFile(OD_ImportCsv1_openFile, E_ImportCsv1_openFile); });
    connect(pickSfrFileButton, &QPushButton::clicked, this,
            [this] { pickFile(OD_ImportCsv2_openFile, E_ImportCsv2_openFile); });
    // Enter in a path field starts the import of that field.
    connect(E_ImportCsv1_openFile, &QLineEdit::returnPressed, B_ImportCsv1_run, &QPushButton::click);
    connect(E_ImportCsv2_openFile, &QLineEdit::returnPressed, importSfrButton, &QPushButton::click);
    onClick(
        B_ImportCsv1_run,
        [this] { return [this, path = E_ImportCsv1_openFile->text()] { session_.importEgisso(path); }; },
        true);
    onClick(
        importSfrButton,
        [this] { return [this, path = E_ImportCsv2_openFile->text()] { session_.importSfr(path); }; }, true);
    onClick(
        B_addSprInfo, [this] { return [this] { session_.enrich(); }; }, false);
    onClick(
        selectButton,
        [this] {
            return
                [this, filter = SelectionFilter{CB_filter_ONMSZ->currentText(), CB_filter_Mera->currentText(),
                                                E_filter_SNILS->text()}] { session_.select(filter); };
        },
        false);
    onClick(
        clearSelectionButton, [this] { return [this] { session_.clearSelection(); }; }, false);
    onClick(
        B_checkRecords, [this] { return [this] { session_.checkRecords(); }; }, true);
    onClick(
        B_exportSelectDataToCSFile,
        [this] { return [this, code = E_ExportKodPIRuv->text()] { session_.exportPackage(code); }; }, true);
    onClick(
        B_exportSelectDataTo5Xlsx,
        [this] {
            return [this, request = RegionalRequest{E_ExportKodRegiona->text(), chosenRegionalSum()}] {
                session_.exportRegional(request);
            };
        },
        true);
    connect(B_OpenOffSite, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(appOffSite.toString())); });
}

// A failure a use case cannot handle is shown in a message box; the window goes on. A click
// made while an operation runs is dropped, never run afterwards.
void TF_main::run(const QString& what, const std::function<void()>& useCase, bool cancellable) {
    runner_->start(what, cancellable, useCase);
}

// The controls that start operations wait until this one has ended.
void TF_main::operationStarted(const QString& what, bool cancellable) {
    for (QWidget* control : operationControls)
        control->setEnabled(false);
    runningOperation = what;
    L_Progress->setText(what);
    PB_Progress->setRange(0, 0); // busy until the operation counts its steps
    B_Progress_cancel->setVisible(cancellable);
    B_Progress_cancel->setEnabled(cancellable);
    P_Progress->show();
}

void TF_main::operationFinished() {
    renderChangedGrids();
    P_Progress->hide();
    for (QWidget* control : operationControls)
        control->setEnabled(true);
    if (closeWhenIdle)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TF_main::renderChangedGrids() {
    if (runner_->isRunning())
        return;
    if (storageChanged)
        renderGrid(SG_StorageData, storageModel, L_StorageData_StatLabel, session_.storage());
    if (selectionChanged)
        renderGrid(SG_SelectData, selectModel, L_SelectData_StatLabel, session_.selection());
    storageChanged = selectionChanged = false;
}

void TF_main::closeEvent(QCloseEvent* event) {
    if (!runner_->isRunning()) {
        event->accept();
        return;
    }
    event->ignore();
    if (closeWhenIdle)
        return;
    QMessageBox question(
        QMessageBox::Question, appName.toString(),
        QStringLiteral("Выполняется операция %1. Прервать её и закрыть программу?").arg(runningOperation),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("closeWhileRunning"));
    question.setTextFormat(Qt::PlainText);
    if (question.exec() != QMessageBox::Yes)
        return;
    // An operation that cannot be cancelled is waited for; the window stays responsive meanwhile.
    closeWhenIdle = true;
    runner_->cancel();
    if (!runner_->isRunning()) // it ended while the question was open
        QTimer::singleShot(0, this, &QWidget::close);
}

// The message may name text from a file: it is shown as plain text, never as markup.
void TF_main::showFailure(const QString& message) {
    QMessageBox box(QMessageBox::Critical, appName.toString(), visibleText(message, LineBreaks::Kept),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The sum choices are exclusive and one of them is always checked.
RegionalSum TF_main::chosenRegionalSum() const {
    const std::array<QRadioButton*, 4> choices = {RB_export_summ1, RB_export_summ2, RB_export_summ3,
                                                  RB_export_summ4};
    const auto checked =
        std::find_if(choices.begin(), choices.end(), [](QRadioButton* b) { return b->isChecked(); });
    return static_cast<RegionalSum>(checked - choices.begin() + 1);
}

// Runs once, when the window is already on screen. The references load on the worker, and the
// operation controls wait for them like for any operation.
void TF_main::startSequence() {
    session_.logStartParameters();
    storageChanged = selectionChanged = true;
    // The update block follows the references in the log, as it always has: the request goes
    // out once they are loaded, and its answer is logged whenever it comes.
    connect(runner_, &OperationRunner::finished, updateChecker_, &UpdateChecker::check,
            Qt::SingleShotConnection);
    run(QStringLiteral("запуск программы"), [this] { session_.loadReferences(); });
}

// Every line is a block of its own: the first one too, even when it is empty.
void TF_main::appendLogLine(const QString& line) {
    QTextCursor cursor(M_Log->document());
    cursor.movePosition(QTextCursor::End);
    if (logStarted)
        cursor.insertBlock();
    cursor.insertText(line);
    logStarted = true;
    QScrollBar* scroll = M_Log->verticalScrollBar();
    scroll->setValue(scroll->maximum());
}

// Rows of records with a problem are tinted in both grids, red for an error, yellow for warnings
// alone, and say what is wrong as a tooltip.
void TF_main::markProblemRows(const std::shared_ptr<const RecordNotes>& notes) {
    const QColor errorTint(255, 214, 214);
    const QColor warningTint(255, 243, 196);
    storageModel->setRowNotes(notes, errorTint, warningTint);
    selectModel->setRowNotes(notes, errorTint, warningTint);
}

void TF_main::refillFilterLists(const QStringList& organisations, const QStringList& measures) {
    refill(CB_filter_ONMSZ, organisations);
    refill(CB_filter_Mera, measures);
}

// A dismissed dialog keeps the path the edit already holds.
void TF_main::pickFile(QFileDialog* dialog, QLineEdit* target) {
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        target->setText(QDir::toNativeSeparators(dialog->selectedFiles().constFirst()));
}

// A newer version is offered; once the operator accepts and the address passes the check, it is
// handed to the browser and the program ends.
void TF_main::askAboutUpdate(const UpdateResult& result) {
    if (result.offer.isEmpty())
        return;
    QMessageBox question(QMessageBox::Question, appName.toString(), result.offer,
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("updateOffer"));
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
