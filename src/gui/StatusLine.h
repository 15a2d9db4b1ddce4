#pragma once

#include "base/Outcome.h"

#include <QWidget>

#include <chrono>

class QLabel;
class QPushButton;

namespace gui {

// The status bar's account of the last operation, in one line: what was done, how many records
// and files, how long it took; a cancel said as such; an error in red with the first error's
// text, warnings counted. A line wider than the window is cut with "…" and shown whole as the
// tooltip. When the operation wrote files, «Открыть» opens them: the one file, or the folder
// that holds them all.
class StatusLine : public QWidget {
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void showOutcome(const QString& what, const base::Outcome& outcome, std::chrono::milliseconds took);

private:
    QLabel* text_;
    QPushButton* openButton_;
    QString written_; // what «Открыть» opens
};

} // namespace gui
