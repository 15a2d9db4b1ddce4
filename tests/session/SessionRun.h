#pragma once

// The fixture of the session tests: a real Session in a program folder of its own, with time and
// chance pinned, and what it signalled to the fronts.

#include "session/Session.h"
#include "support/TestRun.h"

#include <QSignalSpy>

struct SessionRun : TestRun {
    session::Session session{home.path(), chance};
    QSignalSpy storageChanged{&session, &session::Session::storageChanged};
    QSignalSpy selectionChanged{&session, &session::Session::selectionChanged};

    // The log lines written since `from` lines were there.
    QStringList linesSince(qsizetype from) { return session.log().lines().mid(from); }
    qsizetype lineCount() { return session.log().lines().size(); }
    void forgetSignals() {
        storageChanged.clear();
        selectionChanged.clear();
    }
};
