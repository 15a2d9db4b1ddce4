#pragma once

class Session;
struct StepArguments;

// import-egisso FILE and import-sfr FILE: the two CSV imports on the file given, as the
// window runs them on the file named in its edit field.
void runImportEgisso(Session& session, const StepArguments& args);
void runImportSfr(Session& session, const StepArguments& args);
