/*
 * Puts a search field, a grid and a strip with the count into one tab. Records pass through two
 * models: records_ holds the table, order_ sits on it and sorts and filters, and the grid shows
 * order_. Rows taken from the grid are therefore rows of order_, not of records_. render and
 * search end by setting the count again, since both can change what is shown.
 */
#include "gui/RecordGridPage.h"

#include "gui/RecordGrid.h"
#include "store/RecordOrderModel.h"
#include "store/RecordTableModel.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace gui {

namespace {

// The caption row turns into a coloured header once the grid holds rows.
const QString fixedRowStyle = QStringLiteral("QHeaderView::section { background-color: rgb(255, 169, 92); }");

} // namespace

// Members are initialised in the order the header declares them: records_ has to stay ahead of
// order_, which is built on it. Controls made without a parent get one from the layouts below.
RecordGridPage::RecordGridPage(const RecordGridPageNames& names, bool resizableColumns, QWidget* parent)
    : QWidget(parent), records_(new store::RecordTableModel(this)),
      order_(new store::RecordOrderModel(records_, this)), grid_(new RecordGrid(resizableColumns)),
      search_(new QLineEdit), count_(new QLabel), message_(new QLabel),
      nextProblem_(new QPushButton(QStringLiteral("&Следующая запись с замечанием (F8)"))),
      searchPause_(new QTimer(this)) {
    auto* strip = new QWidget;
    const std::pair<QObject*, const char*> named[] = {{this, names.page},
                                                      {grid_, names.grid},
                                                      {search_, names.search},
                                                      {strip, names.strip},
                                                      {count_, names.count},
                                                      {message_, names.message},
                                                      {nextProblem_, names.nextProblem}};
    for (const auto& [widget, name] : named)
        widget->setObjectName(QString::fromLatin1(name));
    grid_->setModel(order_);

    search_->setPlaceholderText(QStringLiteral("Поиск по всем столбцам"));
    search_->setClearButtonEnabled(true);
    // The search runs once the operator stops typing for a moment, not at every letter.
    searchPause_->setSingleShot(true);
    searchPause_->setInterval(300);
    // Each change starts the pause over: letters at 0, 200 and 400 ms give one search, at 700 ms.
    connect(search_, &QLineEdit::textChanged, searchPause_, qOverload<>(&QTimer::start));
    connect(searchPause_, &QTimer::timeout, this, &RecordGridPage::search);
    connect(grid_, &RecordGrid::searchRequested, this, [this](const QString& text) {
        // setText starts the pause too, and search() stops it, so the search runs once and at
        // once.
        search_->setText(text);
        search();
    });
    connect(nextProblem_, &QPushButton::clicked, this, &RecordGridPage::goToNextProblem);

    // As high as the button, so that its caption is not cut.
    strip->setFixedHeight(std::max(22, nextProblem_->sizeHint().height()));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(4, 0, 4, 0);
    stripLayout->addWidget(count_);
    stripLayout->addWidget(message_);
    stripLayout->addStretch();
    stripLayout->addWidget(nextProblem_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(search_);
    layout->addWidget(grid_);
    layout->addWidget(strip);
}

void RecordGridPage::render(const store::RecordTable& table) {
    records_->render(table);
    grid_->showCaptions(records_->rowCount() > 0 ? fixedRowStyle : QString());
    // After the records: a model reset makes the grid put its former widths back, and these
    // replace them.
    for (int column = 0; column < records_->columnCount(); ++column)
        grid_->setColumnWidth(column, store::RecordTableModel::columnWidth(column));
    message_->clear();
    showCount();
}

void RecordGridPage::setRowNotes(const std::shared_ptr<const store::RecordNotes>& notes,
                                 const QVariant& errorBackground, const QVariant& warningBackground) {
    records_->setRowNotes(notes, errorBackground, warningBackground);
    message_->clear();
}

// Counts records_, so a search that hides every row does not make the tab look empty.
bool RecordGridPage::holdsRecords() const {
    return records_->rowCount() > 0;
}

void RecordGridPage::goToNextProblem() {
    const int row = order_->nextNotedRow(grid_->currentIndex().row());
    if (row < 0) {
        message_->setText(QStringLiteral("Записей с замечаниями нет"));
        return;
    }
    message_->clear();
    // The index must come from order_, the grid's model. With no current cell its column is -1, so
    // column 0 is taken; otherwise the operator's column is kept.
    const QModelIndex cell = order_->index(row, std::max(grid_->currentIndex().column(), 0));
    grid_->selectionModel()->setCurrentIndex(cell,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(cell);
    // The arrow keys then go on from this record.
    grid_->setFocus();
}

void RecordGridPage::search() {
    searchPause_->stop();
    order_->setSearchText(search_->text());
    showCount();
}

void RecordGridPage::showCount() {
    count_->setText(order_->countText());
}

} // namespace gui
