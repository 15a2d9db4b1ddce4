/*
 * Shows the journal's packages in a table and turns the operator's choice into an action. The tab
 * keeps its own copy of the list, and a table row is an index into that copy, which is how the
 * selection leads back to a package. Opening a folder is done here; a rejection is only confirmed
 * here and sent on as a signal, and the table changes when showPackages is called again.
 */
#include "gui/JournalTab.h"

#include "config/ProgramConstants.h"
#include "gui/ObjectNames.h"
#include "session/JournalKeeper.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace gui {

namespace {

// The number of captions sets the table's columns, and their order must match cellsOf: its fourth
// cell, the decisions, stands under «Решений». A new column needs a change in both.
const QStringList captions = {QStringLiteral("Дата"),           QStringLiteral("Файл"),
                              QStringLiteral("Код поставщика"), QStringLiteral("Решений"),
                              QStringLiteral("Выплат"),         QStringLiteral("Связанных лиц"),
                              QStringLiteral("Учётная запись"), QStringLiteral("Состояние")};

QStringList cellsOf(const journal::PackageEntry& entry) {
    return {entry.writtenAt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
            entry.fileName,
            entry.supplierCode,
            QString::number(entry.decisions),
            QString::number(entry.payments),
            QString::number(entry.relatedPersons),
            entry.account,
            session::packageStateText(entry)};
}

} // namespace

// The table and buttons are made without a parent; the layouts set on this tab adopt them.
JournalTab::JournalTab(QWidget* parent)
    : QWidget(parent), table_(new QTableWidget(0, static_cast<int>(captions.size()))),
      openFolderButton_(new QPushButton(QStringLiteral("Открыть &папку"))),
      withdrawButton_(new QPushButton(QStringLiteral("&Отметить как отклонённый"))) {
    setObjectName(QString::fromLatin1(objectNames::journalTab));
    table_->setObjectName(QString::fromLatin1(objectNames::journalGrid));
    openFolderButton_->setObjectName(QString::fromLatin1(objectNames::openJournalFolderButton));
    withdrawButton_->setObjectName(QString::fromLatin1(objectNames::withdrawPackageButton));
    table_->setHorizontalHeaderLabels(captions);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false); // Tab leaves the list for the buttons
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openFolderButton_);
    buttons->addWidget(withdrawButton_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);

    connect(openFolderButton_, &QPushButton::clicked, this, &JournalTab::openChosenFolder);
    connect(withdrawButton_, &QPushButton::clicked, this, &JournalTab::askToWithdraw);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &JournalTab::updateButtons);
    // With no packages yet, this leaves the folder button disabled from the start.
    updateButtons();
}

// Replaces the whole list. Row n must go on showing packages_[n], so sorting the table by itself
// would make the buttons act on the wrong package.
void JournalTab::showPackages(const std::vector<journal::PackageEntry>& packages) {
    packages_ = packages;
    table_->clearContents();
    table_->setRowCount(static_cast<int>(packages_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QStringList cells = cellsOf(packages_[static_cast<size_t>(row)]);
        for (int column = 0; column < cells.size(); ++column)
            table_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Done after the filling, since the widths are measured from the cells.
    table_->resizeColumnsToContents();
    // Refilling can drop the selection without itemSelectionChanged being sent, so the button is
    // updated directly.
    updateButtons();
}

// Null when nothing is chosen. The current row alone does not prove a choice: it can remain after
// the selection is cleared, so selected items are required too. The pointer leads into packages_
// and holds only until the next showPackages.
const journal::PackageEntry* JournalTab::chosenPackage() const {
    const int row = table_->currentRow();
    if (row < 0 || row >= static_cast<int>(packages_.size()) || table_->selectedItems().isEmpty())
        return nullptr;
    return &packages_[static_cast<size_t>(row)];
}

void JournalTab::openChosenFolder() {
    if (const journal::PackageEntry* package = chosenPackage())
        QDesktopServices::openUrl(QUrl::fromLocalFile(package->folder));
}

// Marking a package rejected lets its records go out again, so the operator confirms it.
void JournalTab::askToWithdraw() {
    // The withdraw button does not follow the selection, so a click with no package chosen ends
    // here.
    const journal::PackageEntry* package = chosenPackage();
    if (!package)
        return;
    QMessageBox question(QMessageBox::Question, appName.toString(),
                         QStringLiteral("Отметить пакет ") + package->fileName +
                             QStringLiteral(" как отклонённый? Его записи можно будет выгрузить снова."),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QString::fromLatin1(objectNames::withdrawQuestion));
    // Enter pressed at once answers «Нет»; the signal goes out only for an explicit «Да».
    question.setDefaultButton(QMessageBox::No);
    // The file name appears literally, not read as markup.
    question.setTextFormat(Qt::PlainText);
    if (question.exec() == QMessageBox::Yes)
        emit withdrawRequested(package->fileName);
}

// The withdrawal waits with the other operations while one runs; it asks for a chosen package.
void JournalTab::updateButtons() {
    openFolderButton_->setEnabled(chosenPackage() != nullptr);
}

} // namespace gui
