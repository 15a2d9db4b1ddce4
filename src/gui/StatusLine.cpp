/*
 * Turns the outcome of a finished job into one line of Russian text, cut to the width at hand,
 * with the whole line in the tooltip. showOutcome builds the line, colours it red on an error and
 * works out from the written files what the button opens. That target stays in written_ until the
 * next outcome, and the button is visible only while it is not empty.
 */
#include "gui/StatusLine.h"

#include "base/VisibleText.h"
#include "gui/DesktopOpening.h"
#include "gui/ObjectNames.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace gui {

namespace {

// A label that never widens the window: what does not fit is cut with "…".
class ElidedLabel : public QLabel {
public:
    ElidedLabel() { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }

protected:
    // Cut at each painting and only on screen: text() keeps the whole line, and a wider window
    // shows more of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        style()->drawItemText(&painter, area, alignment(), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, area.width()),
                              foregroundRole());
    }
};

// Counts and times as the clerk's regional settings write them, whatever the system's are.
const QLocale russian(QLocale::Russian, QLocale::Russia);

// Under a minute in tenths, 12345 ms as 12,3 с; from a minute on in whole seconds with the rest
// dropped, 125900 ms as 2 мин 5 с.
QString durationText(std::chrono::milliseconds took) {
    using namespace std::chrono;
    if (took < minutes(1))
        return russian.toString(static_cast<double>(took.count()) / 1000.0, 'f', 1) + QStringLiteral(" с");
    const auto whole = duration_cast<seconds>(took).count();
    return QString::number(whole / 60) + QStringLiteral(" мин ") + QString::number(whole % 60) +
           QStringLiteral(" с");
}

// A cancelled job shows no counts, but its errors and warnings still follow. Job «импорт» with
// 15000 records, 2 files and 12345 ms reads: Импорт — записей: 15 000, файлов: 2, 12,3 с.
QString describe(const QString& what, const base::Outcome& outcome, std::chrono::milliseconds took) {
    QStringList parts;
    if (outcome.cancelled) {
        parts.append(QStringLiteral("отменено"));
    } else {
        parts.append(QStringLiteral("записей: ") + russian.toString(outcome.records));
        if (!outcome.files.isEmpty())
            parts.append(QStringLiteral("файлов: ") + russian.toString(outcome.files.size()));
    }
    parts.append(durationText(took));
    QString line = what + QStringLiteral(" — ") + parts.join(QStringLiteral(", "));
    if (outcome.reportedError()) {
        line += QStringLiteral(". Ошибка: ") + base::visibleText(outcome.errors.first());
        if (outcome.errors.size() > 1)
            line += QStringLiteral(" (всего ошибок: ") + russian.toString(outcome.errors.size()) + u')';
    }
    if (!outcome.warnings.isEmpty())
        line += QStringLiteral(". Предупреждений: ") + russian.toString(outcome.warnings.size());
    // Never empty, as the dash is in it even when what is empty.
    line[0] = line[0].toUpper();
    return line;
}

QString folderOf(const QString& file) {
    return QFileInfo(QDir::fromNativeSeparators(file)).absolutePath();
}

// The one file written, or the deepest folder that holds every file written (a regional export
// writes its workbooks into folders of one run).
QString openTarget(const QStringList& files) {
    // The list must not be empty. Whole folder names are compared: out/run1/a and out/run1/b give
    // out/run1, while run1 and run10 do not match. With no shared folder the result is empty and
    // the button stays hidden.
    if (files.size() == 1)
        return files.first();
    QStringList common = folderOf(files.first()).split(u'/');
    for (const QString& file : files) {
        const QStringList parts = folderOf(file).split(u'/');
        qsizetype same = 0;
        while (same < common.size() && same < parts.size() && common[same] == parts[same])
            ++same;
        common.resize(same);
    }
    return QDir::toNativeSeparators(common.join(u'/'));
}

} // namespace

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent), text_(new ElidedLabel), openButton_(new QPushButton(QStringLiteral("Открыть"))) {
    text_->setObjectName(QString::fromLatin1(objectNames::statusText));
    openButton_->setObjectName(QString::fromLatin1(objectNames::openWrittenButton));
    text_->setTextFormat(Qt::PlainText);
    openButton_->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_, 1);
    layout->addWidget(openButton_);
    connect(openButton_, &QPushButton::clicked, this, [this] { openWithDesktop(written_, window()); });
}

void StatusLine::showOutcome(const QString& what, const base::Outcome& outcome,
                             std::chrono::milliseconds took) {
    const QString line = describe(what, outcome, took);
    text_->setText(line);
    // The texts of an error come from files: shown as they are, never read as markup.
    text_->setToolTip(QStringLiteral("<p>") + line.toHtmlEscaped() + QStringLiteral("</p>"));
    // Made anew each time, so the red of an earlier error does not stay.
    QPalette palette; // inherits every colour but the one set
    if (outcome.reportedError())
        palette.setColor(QPalette::WindowText, Qt::red);
    text_->setPalette(palette);
    written_ = outcome.files.isEmpty() ? QString() : openTarget(outcome.files);
    openButton_->setVisible(!written_.isEmpty());
}

} // namespace gui
