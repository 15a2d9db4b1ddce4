/*
 * Shows a summary as a table, one line per summary row with a bold totals line below, and saves
 * the summary on show to a CSV file. showSummary keeps a copy, finds the largest sum of each sum
 * column and has fillRow build the cells. fillRow stores each sum's share under barShareRole, and
 * the delegate set on the two sum columns reads it back when painting. The refresh button only
 * emits refreshRequested; the table changes at the next showSummary call. Saving works from the
 * kept copy, not from the cells, so its button stays disabled until the first showSummary.
 */
#include "gui/SummaryTab.h"

#include "config/ProgramConstants.h"
#include "gui/ObjectNames.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace {

constexpr int column(exports::SummaryColumn which) {
    return static_cast<int>(which);
}

// A position here is also the index into the arrays of largest sums, so a further sum column means
// changing this size, theirs and sumOf together.
constexpr std::array<exports::SummaryColumn, 2> sumColumns = {exports::SummaryColumn::Sum,
                                                              exports::SummaryColumn::Equivalent};

// Paints a sum's bar behind its number, so that the largest sums stand out at a glance.
class SumBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // A cell without a stored share gives an invalid QVariant, which reads as 0 and so draws
        // no bar.
        const double share = index.data(SummaryTab::barShareRole).toDouble();
        if (share > 0) {
            QRect bar = option.rect.adjusted(2, 3, -2, -3);
            // In a cell 104 pixels wide the inset leaves 100: a share of 0.25 paints 25 pixels,
            // while 0.001 rounds to 0 and is raised to 1, so a tiny positive sum still shows.
            bar.setWidth(std::max(1, qRound(bar.width() * share)));
            painter->fillRect(bar, QColor(166, 206, 242));
        }
        // The text goes on after the bar; painted the other way round, the bar would cover the
        // number.
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// Relies on the order of the enumerators: a text column placed between Records and LeftOut would
// be right-aligned too.
bool isNumberColumn(int at) {
    return at >= column(exports::SummaryColumn::Records) && at <= column(exports::SummaryColumn::LeftOut);
}

const exports::SumTotal& sumOf(const exports::SummaryRow& row, exports::SummaryColumn which) {
    return which == exports::SummaryColumn::Sum ? row.sum : row.equivalent;
}

// The largest sum of each sum column; bars stand for positive sums only.
std::array<double, 2> largestSums(const std::vector<exports::SummaryRow>& rows) {
    // Starting from zero leaves a column without positive sums at 0: sums of -5 and -3 give 0,
    // sums of -5 and 20 give 20.
    std::array<double, 2> largest{};
    for (const exports::SummaryRow& row : rows) {
        for (size_t i = 0; i < sumColumns.size(); ++i)
            largest[i] = std::max(largest[i], sumOf(row, sumColumns[i]).approximate());
    }
    return largest;
}

QString scopeText(const exports::SelectionSummary& summary, bool wholeStorage) {
    if (summary.total.records == 0)
        return QStringLiteral("Записей нет: импортируйте файл на вкладке «Импорт данных»");
    return wholeStorage ? QStringLiteral("Выборка пуста: сводка по всем записям")
                        : QStringLiteral("Сводка по записям выборки");
}

} // namespace

SummaryTab::SummaryTab(QWidget* parent)
    : QWidget(parent), scopeLabel_(new QLabel), table_(new QTableWidget(0, exports::summaryColumnCount)),
      refreshButton_(new QPushButton(QStringLiteral("О&бновить"))),
      saveButton_(new QPushButton(QStringLiteral("&Сохранить в CSV"))), savedLabel_(new QLabel),
      fileDialog_(new QFileDialog(this, QStringLiteral("Сохранить сводку"), QString(),
                                  QStringLiteral("CSV файлы (*.csv)"))) {
    setObjectName(QString::fromLatin1(objectNames::summaryTab));
    scopeLabel_->setObjectName(QString::fromLatin1(objectNames::summaryScopeLabel));
    table_->setObjectName(QString::fromLatin1(objectNames::summaryGrid));
    refreshButton_->setObjectName(QString::fromLatin1(objectNames::refreshSummaryButton));
    saveButton_->setObjectName(QString::fromLatin1(objectNames::saveSummaryButton));
    savedLabel_->setObjectName(QString::fromLatin1(objectNames::summarySavedLabel));
    fileDialog_->setObjectName(QString::fromLatin1(objectNames::summaryFileDialog));
    fileDialog_->setAcceptMode(QFileDialog::AcceptSave);
    fileDialog_->setDefaultSuffix(QStringLiteral("csv"));

    table_->setHorizontalHeaderLabels(exports::summaryCaptions());
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    // A view does not own its delegates, so the table is made their parent and deletes them with
    // itself.
    for (const exports::SummaryColumn sum : sumColumns)
        table_->setItemDelegateForColumn(column(sum), new SumBarDelegate(table_));
    saveButton_->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(savedLabel_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scopeLabel_);
    layout->addWidget(table_);
    layout->addLayout(buttons);

    connect(refreshButton_, &QPushButton::clicked, this, &SummaryTab::refreshRequested);
    connect(saveButton_, &QPushButton::clicked, this, &SummaryTab::saveToFile);
}

void SummaryTab::showSummary(const exports::SelectionSummary& summary, bool wholeStorage) {
    summary_ = summary;
    scopeLabel_->setText(scopeText(summary, wholeStorage));
    // The note about a saved file belonged to the summary shown before.
    savedLabel_->clear();
    table_->clearContents();
    // The extra row is for the totals, which are shown even when the summary has no rows.
    table_->setRowCount(static_cast<int>(summary_.rows.size()) + 1);
    // The totals stay out of the maximum; counted in, they would shrink every bar.
    const std::array<double, 2> largest = largestSums(summary_.rows);
    for (size_t row = 0; row < summary_.rows.size(); ++row)
        fillRow(static_cast<int>(row), summary_.rows[row], largest);
    const int totalRow = table_->rowCount() - 1;
    fillRow(totalRow, summary_.total, {});
    // item() returns null for a cell never set, so summaryCells must give a cell for each table
    // column.
    for (int at = 0; at < table_->columnCount(); ++at) {
        QFont bold = table_->item(totalRow, at)->font();
        bold.setBold(true);
        table_->item(totalRow, at)->setFont(bold);
    }
    // Comes after the bold font is set, so that the widths fit the totals as well.
    table_->resizeColumnsToContents();
    saveButton_->setEnabled(true);
}

// `largestSums` of zero draw no bar: the totals' row has none.
void SummaryTab::fillRow(int row, const exports::SummaryRow& summary,
                         const std::array<double, 2>& largestSums) {
    const QStringList cells = exports::summaryCells(summary);
    for (int at = 0; at < cells.size(); ++at) {
        auto* item = new QTableWidgetItem(cells[at]);
        if (isNumberColumn(at))
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, at, item);
    }
    // Needs the items created above. With a largest sum of 200, a sum of 50 stores 0.25 and a sum
    // of -10 stores 0; a largest sum of 0 stores nothing, which also avoids dividing by zero.
    for (size_t i = 0; i < sumColumns.size(); ++i) {
        if (largestSums[i] > 0)
            table_->item(row, column(sumColumns[i]))
                ->setData(barShareRole,
                          std::max(0.0, sumOf(summary, sumColumns[i]).approximate()) / largestSums[i]);
    }
}

void SummaryTab::saveToFile() {
    // The dialog lives as long as the tab and is reused, so the suggested name is set again before
    // each showing.
    fileDialog_->selectFile(QStringLiteral("Сводка.csv"));
    if (fileDialog_->exec() != QDialog::Accepted || fileDialog_->selectedFiles().isEmpty())
        return;
    const QString path = fileDialog_->selectedFiles().constFirst();
    const QString error = exports::saveSummary(summary_, path);
    if (error.isEmpty()) {
        savedLabel_->setText(QStringLiteral("Сводка сохранена: ") + QDir::toNativeSeparators(path));
        return;
    }
    QMessageBox failure(QMessageBox::Warning, appName.toString(),
                        QStringLiteral("Не удалось сохранить сводку в файл ") +
                            QDir::toNativeSeparators(path) + QStringLiteral(": ") + error,
                        QMessageBox::Ok, this);
    // A path or error text may hold characters such as '<', which the default format could take
    // for markup.
    failure.setTextFormat(Qt::PlainText);
    failure.exec();
}

} // namespace gui
