#pragma once

#include "export/SelectionSummary.h"

#include <QWidget>

#include <array>

class QFileDialog;
class QLabel;
class QPushButton;
class QTableWidget;

namespace gui {

// The selection (or every record) by organisation and measure, as the operator reconciles it with
// the accounts before a package goes out: each sum with a bar against the largest of its column,
// the totals last. It can be saved as a CSV file for a spreadsheet.
class SummaryTab : public QWidget {
    Q_OBJECT

public:
    // A sum cell's share of the largest sum of its column, from 0 to 1; the totals have none.
    static constexpr int barShareRole = Qt::UserRole + 1;

    explicit SummaryTab(QWidget* parent = nullptr);

    void showSummary(const exports::SelectionSummary& summary, bool wholeStorage);
    // Waits, like every control that starts an operation, while one runs.
    QPushButton* refreshButton() const { return refreshButton_; }

signals:
    void refreshRequested();

private:
    void fillRow(int row, const exports::SummaryRow& summary, const std::array<double, 2>& largestSums);
    void saveToFile();

    QLabel* scopeLabel_;
    QTableWidget* table_;
    QPushButton* refreshButton_;
    QPushButton* saveButton_;
    QLabel* savedLabel_;
    QFileDialog* fileDialog_;
    exports::SelectionSummary summary_;
};

} // namespace gui
