#pragma once

class Session;
struct StepArguments;

// export --supplier CODE: the package export of the selection, the code taken as typed.
void runExport(Session& session, const StepArguments& args);

// convert FILE --supplier CODE [--check]: import-egisso FILE, enrich, select everything, with
// --check check the records, export. It stops at the first of them that reports an error, so a
// failed import writes no package.
void runConvert(Session& session, const StepArguments& args);
