#pragma once

#include "base/OperationError.h"

#include <QString>

namespace journal {

// A failure of the export journal, its message in Russian naming the journal's file and what
// the operator can do. The kind lets the caller tell a busy journal from a damaged one.
class JournalError : public base::OperationError {
public:
    enum class Kind {
        Busy,             // another instance held the file past the busy timeout
        Damaged,          // not a journal, or its pages are broken
        NewerSchema,      // written by a newer version of the program
        DiskFull,         //
        CannotOpen,       // no such folder, no rights
        InUse,            // another program (not an instance of this one) holds the file open
        UnknownPackage,   // withdrawal of a file the journal has no live entry of
        AlreadyWithdrawn, // withdrawal of a package withdrawn before
        SentMeanwhile,    // another instance journalled some of the package's records meanwhile
        Failed            // any other failure of SQLite, nothing the operator can mend
    };

    // `detail` is what the message names beside the journal: the package's file name for a
    // withdrawal, SQLite's own words for a failure of no known kind (they help whoever looks).
    JournalError(Kind kind, const QString& journalPath, const QString& detail = {});

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace journal
