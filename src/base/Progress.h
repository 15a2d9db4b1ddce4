#pragma once

#include <QObject>
#include <QString>

// How far a long operation is: started with the number of steps, moved on with the current
// step and what it is, finished. The window shows it in its progress panel.
class Progress : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void start(int steps);
    void step(int position, const QString& label);
    void finish();

signals:
    void started(int steps);
    void stepped(int position, const QString& label);
    void finished();
};

// Finishes the progress on every way out of a scope, an exception included.
class ProgressScope {
public:
    explicit ProgressScope(Progress& progress) : progress_(progress) {}
    ~ProgressScope() { progress_.finish(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress& progress_;
};
