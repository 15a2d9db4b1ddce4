#pragma once

#include <QString>
#include <QStringList>

namespace base {

// What one operation did, as a value the fronts decide on: the window its dialogs and the
// command line its exit status, never by reading the log back. The lines are those the
// operation logged, word for word.
struct Outcome {
    bool cancelled = false; // stopped at a cancel request, leaving everything as it was
    int records = 0;        // the records it took in, selected, checked or wrote
    QStringList files{};    // the files it wrote
    QStringList errors{};   // its error lines
    QStringList warnings{}; // its warning lines

    bool reportedError() const { return !errors.isEmpty(); }
    // True when it reported no error (a cancelled operation reports none).
    explicit operator bool() const { return !reportedError(); }
};

} // namespace base
