#pragma once

#include "journal/ExportJournal.h"

#include <QWidget>

#include <vector>

class QPushButton;
class QTableWidget;

namespace gui {

// The export journal's packages, newest first: the folder of the chosen one can be opened, and
// the chosen one marked as rejected by the platform, so that its records may go out again.
class JournalTab : public QWidget {
    Q_OBJECT

public:
    explicit JournalTab(QWidget* parent = nullptr);

    void showPackages(const std::vector<journal::PackageEntry>& packages);
    // Waits, like every control that starts an operation, while one runs.
    QPushButton* withdrawButton() const { return withdrawButton_; }

signals:
    // The operator confirmed that the platform rejected this package.
    void withdrawRequested(const QString& fileName);

private:
    const journal::PackageEntry* chosenPackage() const;
    void openChosenFolder();
    void askToWithdraw();
    void updateButtons();

    QTableWidget* table_;
    QPushButton* openFolderButton_;
    QPushButton* withdrawButton_;
    std::vector<journal::PackageEntry> packages_;
};

} // namespace gui
