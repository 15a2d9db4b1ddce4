#pragma once

#include <QString>

namespace session {

// Where one run reads and writes, worked out once from the program folder: the reference
// workbooks and the regional template lie in it, the exports go below it. A program folder that
// takes no new file (Program Files on Windows) keeps the exports and the export journal in the
// user's documents instead. Every path is in the system's own notation, and a folder ends with
// its separator.
struct ProgramFolder {
    explicit ProgramFolder(const QString& programDir);

    QString mainDir;
    QString organisationsWorkbook;
    QString measuresWorkbook;
    QString regionalTemplate;
    bool mainDirWritable;
    QString exportDir;
    QString journalFile; // the export journal, beside the export folder
};

} // namespace session
