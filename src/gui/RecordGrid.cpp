/*
 * Shows a table with its first column pinned by laying a second QTableView over the left edge.
 * Both views share one model and one selection model, and pairs of signal connections keep their
 * vertical scroll, first-column width and sort indicator equal; each pair comes to rest because
 * setting a value already held emits nothing. setModel has to come before copying or the menu,
 * which work through the selection model. Whenever the layout changes, updateGeometries puts the
 * second view back in place, and after a model reset the hidden columns and widths are set again.
 */
#include "gui/RecordGrid.h"

#include "config/ProgramConstants.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace gui {

namespace {

// The frozen view is laid over the left edge, so only the leftmost column can stay in view.
constexpr int numberColumn = Col_NomerZapisi;
static_assert(numberColumn == 0, "the record number is the leftmost column");

// Draws cells as usual; a cell whose text does not fit gives the whole text as its tooltip.
class CutTextToolTips : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // The model's own tooltip (a note on the record) wins.
        if (event->type() != QEvent::ToolTip || index.data(Qt::ToolTipRole).isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // The option handed in has no text yet; initStyleOption fills in the text and font the
        // cell is painted with, which isCut measures.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const bool cut = isCut(item);
        QToolTip::showText(event->globalPos(), cut ? item.text : QString(), view, option.rect);
        event->setAccepted(cut);
        return true;
    }

private:
    // The style draws the text inside the text rectangle less a margin on each side, and elides
    // what is wider.
    static bool isCut(const QStyleOptionViewItem& item) {
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
        // With a margin of 3 and a text rectangle 100 wide, 94 pixels are left: a text of 94 fits,
        // one of 95 is cut.
        return item.fontMetrics.horizontalAdvance(item.text) > textRect.width() - 2 * margin;
    }
};

} // namespace

RecordGrid::RecordGrid(bool resizableColumns, QWidget* parent)
    : QTableView(parent), numberColumn_(new QTableView(this)) {
    auto* delegate = new CutTextToolTips(this);
    for (QTableView* view : {static_cast<QTableView*>(this), numberColumn_}) {
        view->setItemDelegate(delegate);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::ContiguousSelection);
        view->setShowGrid(true);
        view->verticalHeader()->hide();
        // Blank until the first render.
        view->horizontalHeader()->hide();
        view->horizontalHeader()->setSectionResizeMode(resizableColumns ? QHeaderView::Interactive
                                                                        : QHeaderView::Fixed);
    }
    // By pixels, so that every column can be brought fully out from under the number column.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // No frame, focus or scroll bars of its own: its rows must line up with the grid's, and the
    // keyboard stays with the grid.
    numberColumn_->setFrameStyle(QFrame::NoFrame);
    numberColumn_->setFocusPolicy(Qt::NoFocus);
    numberColumn_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    numberColumn_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both are children of the grid; without this the grid's cells could be painted over the
    // number column.
    viewport()->stackUnder(numberColumn_);
    setTabKeyNavigation(false);

    QScrollBar* rows = verticalScrollBar();
    QScrollBar* numberRows = numberColumn_->verticalScrollBar();
    connect(rows, &QScrollBar::valueChanged, numberRows, &QScrollBar::setValue);
    connect(numberRows, &QScrollBar::valueChanged, rows, &QScrollBar::setValue);
    // The number column may lay out after the grid has scrolled.
    connect(numberRows, &QScrollBar::rangeChanged, this,
            [rows, numberRows] { numberRows->setValue(rows->value()); });

    // A new width, from a drag or from setColumnWidth, has to reach both the overlay's column and
    // the overlay's own size.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column != numberColumn)
            return;
        numberColumn_->setColumnWidth(numberColumn, width);
        placeNumberColumn();
    });
    // When columns are resizable, the edge the operator drags belongs to the view on top.
    connect(numberColumn_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (column == numberColumn)
                    setColumnWidth(numberColumn, width);
            });
    keepNumberColumnInStep();
    makeMenuActions();
}

// The number column's caption lies over the grid's: a click on it sorts the grid, and it shows
// the grid's sort indicator.
void RecordGrid::keepNumberColumnInStep() {
    QHeaderView* captions = horizontalHeader();
    QHeaderView* numberCaption = numberColumn_->horizontalHeader();
    numberCaption->setSortIndicatorShown(true);
    // Section -1 means no sort column. setSortingEnabled in setModel sorts at once by the
    // indicator's section, so without this the grid could start sorted by column 0.
    for (QHeaderView* header : {captions, numberCaption})
        header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(captions, &QHeaderView::sortIndicatorChanged, numberCaption, &QHeaderView::setSortIndicator);
    connect(numberCaption, &QHeaderView::sortIndicatorChanged, captions, &QHeaderView::setSortIndicator);
}

void RecordGrid::makeMenuActions() {
    copyAction_ = new QAction(QStringLiteral("Копировать"), this);
    copyAction_->setShortcut(QKeySequence::Copy);
    // Works only while the focus is in the grid, so Ctrl+C in a text field of the same window
    // still copies from that field.
    copyAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copyAction_);
    // A block of many thousand records takes a while: the pointer says the window is busy.
    connect(copyAction_, &QAction::triggered, this, [this] {
        // With nothing selected selectedText() is empty, and setting it would wipe the clipboard.
        if (!selectionModel()->hasSelection())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::clipboard()->setText(selectedText());
        QApplication::restoreOverrideCursor();
    });
    sortAscendingAction_ = new QAction(QStringLiteral("Сортировать по возрастанию"), this);
    connect(sortAscendingAction_, &QAction::triggered, this,
            [this] { sortByColumn(menuCell_.column(), Qt::AscendingOrder); });
    sortDescendingAction_ = new QAction(QStringLiteral("Сортировать по убыванию"), this);
    connect(sortDescendingAction_, &QAction::triggered, this,
            [this] { sortByColumn(menuCell_.column(), Qt::DescendingOrder); });
    unsortAction_ = new QAction(QStringLiteral("Отменить сортировку"), this);
    connect(unsortAction_, &QAction::triggered, this, [this] { sortByColumn(-1, Qt::AscendingOrder); });
    searchValueAction_ = new QAction(QStringLiteral("Искать это значение"), this);
    connect(searchValueAction_, &QAction::triggered, this,
            [this] { emit searchRequested(menuCell_.data().toString()); });
    for (QTableView* view : {static_cast<QTableView*>(this), numberColumn_}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { showMenu(view, position); });
    }
}

// Only the pointer is kept: the caller's action must live as long as the menu can be opened.
void RecordGrid::addMenuAction(QAction* action) {
    addedActions_.append(action);
}

// The menu acts on the cell under the pointer; a cell outside the selection becomes the selection,
// as in a spreadsheet.
void RecordGrid::showMenu(QTableView* view, const QPoint& position) {
    menuCell_ = view->indexAt(position);
    if (menuCell_.isValid() && !selectionModel()->isSelected(menuCell_))
        selectionModel()->setCurrentIndex(menuCell_, QItemSelectionModel::ClearAndSelect);
    const bool onCell = menuCell_.isValid();
    copyAction_->setEnabled(selectionModel()->hasSelection());
    sortAscendingAction_->setEnabled(onCell);
    sortDescendingAction_->setEnabled(onCell);
    unsortAction_->setEnabled(horizontalHeader()->sortIndicatorSection() >= 0);
    searchValueAction_->setEnabled(onCell && !menuCell_.data().toString().isEmpty());
    // The menu lives on the stack and does not own the actions, so they survive it and are added
    // anew each time.
    QMenu menu(this);
    menu.addAction(copyAction_);
    menu.addSeparator();
    menu.addActions({sortAscendingAction_, sortDescendingAction_, unsortAction_});
    menu.addSeparator();
    menu.addAction(searchValueAction_);
    if (!addedActions_.isEmpty()) {
        menu.addSeparator();
        menu.addActions(addedActions_);
    }
    menu.exec(view->viewport()->mapToGlobal(position));
}

// Takes the box around all selected ranges: rows from the least top to the greatest bottom, and
// every visible column that some range touches. Rows 3 to 5 with columns 1 and 2 give three lines
// of two values, each line ended by a break, the last too.
QString RecordGrid::selectedText() const {
    const QItemSelection selection = selectionModel()->selection();
    int top = model()->rowCount();
    int bottom = -1;
    QList<int> columns;
    for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        for (int column = range.left(); column <= range.right(); ++column) {
            if (!columns.contains(column) && !isColumnHidden(column))
                columns.append(column);
        }
    }
    const QHeaderView* captions = horizontalHeader();
    std::sort(columns.begin(), columns.end(),
              [captions](int a, int b) { return captions->visualIndex(a) < captions->visualIndex(b); });
    QString text;
    for (int row = top; row <= bottom; ++row) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += u'\t';
            QString value = model()->index(row, columns[i]).data().toString();
            for (QChar& c : value) {
                if (c == u'\t' || c == u'\n' || c == u'\r')
                    c = u' ';
            }
            text += value;
        }
        text += u'\n';
    }
    return text;
}

void RecordGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    numberColumn_->setModel(model);
    // setModel gave the second view a selection model of its own. Qt does not delete it when
    // another takes its place, so it is kept here and deleted after the swap.
    QItemSelectionModel* ownSelection = numberColumn_->selectionModel();
    numberColumn_->setSelectionModel(selectionModel());
    delete ownSelection;
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        columnWidths_.clear();
        for (int column = 0; column < horizontalHeader()->count(); ++column)
            columnWidths_.append(columnWidth(column));
    });
    // Connected after QTableView::setModel, so on a reset the base view's own handlers run first
    // and the widths are put back on the rebuilt columns.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        for (int column = 0; column < columnWidths_.size(); ++column)
            setColumnWidth(column, columnWidths_[column]);
    });
    // After the widths: it copies the restored width of the first column. The direct call below
    // serves the first model, which comes without a reset.
    connect(model, &QAbstractItemModel::modelReset, this, &RecordGrid::showOnlyNumberColumn);
    showOnlyNumberColumn();
    setSortingEnabled(true);
}

void RecordGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QScrollBar* columns = horizontalScrollBar();
    const int left = columns->value();
    QTableView::scrollTo(index, hint);
    // The base class would scroll left to show column 0; its vertical move is kept and the
    // horizontal one undone.
    if (index.column() == numberColumn) {
        columns->setValue(left);
        return;
    }
    // Number column 60 wide, cell's left edge at 20: 40 pixels are covered, and scrolling back by
    // 40 puts the edge at 60.
    const int covered = numberColumn_->width() - visualRect(index).left();
    if (covered > 0)
        columns->setValue(columns->value() - covered);
}

void RecordGrid::showCaptions(const QString& styleSheet) {
    for (QHeaderView* header : {horizontalHeader(), numberColumn_->horizontalHeader()}) {
        header->show();
        header->setStyleSheet(styleSheet);
    }
}

// Qt calls this when the grid's size, headers or scroll bars change, for example when showCaptions
// shows the caption row.
void RecordGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeNumberColumn();
}

// A reset of the model forgets which columns were hidden.
void RecordGrid::showOnlyNumberColumn() {
    for (int column = 0; column < model()->columnCount(); ++column)
        numberColumn_->setColumnHidden(column, column != numberColumn);
    numberColumn_->setColumnWidth(numberColumn, columnWidth(numberColumn));
}

// Over the caption and the cells of the grid's first column as it shows when not scrolled.
void RecordGrid::placeNumberColumn() {
    const QRect cells = viewport()->geometry();
    const int captionHeight = cells.top() - frameWidth();
    if (captionHeight > 0)
        numberColumn_->horizontalHeader()->setFixedHeight(captionHeight);
    // Frame 1, captions 24 and cells 300 high: the cells' bottom is 324, so the view starts at 1
    // and is 324 high, captions and cells together.
    numberColumn_->setGeometry(cells.left(), frameWidth(), columnWidth(numberColumn),
                               cells.bottom() + 1 - frameWidth());
}

} // namespace gui
