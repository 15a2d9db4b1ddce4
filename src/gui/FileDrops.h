#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace gui {

// Files dragged from a folder onto the window, or onto one of its text fields (which would
// otherwise take a dropped file as the text of its URL), are handed on to be imported. Text and
// links are let in too, so that their drop can say why they are not imported. Nothing is let in
// while `busy` says an operation runs.
class FileDrops : public QObject {
    Q_OBJECT
public:
    FileDrops(QWidget* window, const QList<QWidget*>& textFields, std::function<bool()> busy);

signals:
    // Local files, in the order they were dropped, with the system's separators.
    void filesDropped(const QStringList& paths);
    // What was dropped instead of local files: the first link that is none, or the start of the text.
    void notFilesDropped(const QString& what);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> busy_;
};

} // namespace gui
