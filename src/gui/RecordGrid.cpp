#include "gui/RecordGrid.h"

#include "config/ProgramConstants.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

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

    numberColumn_->setFrameStyle(QFrame::NoFrame);
    numberColumn_->setFocusPolicy(Qt::NoFocus);
    numberColumn_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    numberColumn_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->stackUnder(numberColumn_);

    QScrollBar* rows = verticalScrollBar();
    QScrollBar* numberRows = numberColumn_->verticalScrollBar();
    connect(rows, &QScrollBar::valueChanged, numberRows, &QScrollBar::setValue);
    connect(numberRows, &QScrollBar::valueChanged, rows, &QScrollBar::setValue);
    // The number column may lay out after the grid has scrolled.
    connect(numberRows, &QScrollBar::rangeChanged, this,
            [rows, numberRows] { numberRows->setValue(rows->value()); });

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column != numberColumn)
            return;
        numberColumn_->setColumnWidth(numberColumn, width);
        placeNumberColumn();
    });
    connect(numberColumn_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (column == numberColumn)
                    setColumnWidth(numberColumn, width);
            });
}

void RecordGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    numberColumn_->setModel(model);
    QItemSelectionModel* ownSelection = numberColumn_->selectionModel();
    numberColumn_->setSelectionModel(selectionModel());
    delete ownSelection;
    connect(model, &QAbstractItemModel::modelReset, this, &RecordGrid::showOnlyNumberColumn);
    showOnlyNumberColumn();
}

void RecordGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QScrollBar* columns = horizontalScrollBar();
    const int left = columns->value();
    QTableView::scrollTo(index, hint);
    if (index.column() == numberColumn) {
        columns->setValue(left);
        return;
    }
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
    numberColumn_->setGeometry(cells.left(), frameWidth(), columnWidth(numberColumn),
                               cells.bottom() + 1 - frameWidth());
}

} // namespace gui
