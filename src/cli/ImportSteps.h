#pragma once

class TF_function;
struct StepArguments;

// import-egisso FILE and import-sfr FILE: the two CSV imports on the file given, as the
// window runs them on the file named in its edit field.
void runImportEgisso(TF_function& f, const StepArguments& args);
void runImportSfr(TF_function& f, const StepArguments& args);
