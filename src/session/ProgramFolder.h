#pragma once

#include <QString>

// Where one run reads and writes, worked out once from the program folder: the reference
// workbooks and the regional template lie in it, the exports go below it. Every path is in
// the system's own notation, and a folder ends with its separator.
struct ProgramFolder {
    explicit ProgramFolder(const QString& programDir);

    QString mainDir;
    QString organisationsWorkbook;
    QString measuresWorkbook;
    QString regionalTemplate;
    QString exportDir;
};
