#pragma once

#include <QString>

class Session;
struct StepArguments;

// import-egisso FILE and import-sfr FILE: the two CSV imports on the file given, as the
// window runs them on the file named in its edit field.
void runImportEgisso(Session& session, const StepArguments& args);
void runImportSfr(Session& session, const StepArguments& args);

// Runs an import use case on a file named on the command line. A file that is not there is a
// slip of the command line: the import's error line goes to standard error too, after the log
// printed so far. Returns what the use case returned.
bool importNamedFile(Session& session, const QString& path, bool (Session::*import)(const QString&));
