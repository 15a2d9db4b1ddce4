#pragma once

class Session;
struct StepArguments;

// export-regional --region CODE --sum 1|2|3|4: the regional measures workbooks of the
// selection, with the region code and the sum choice set as the window's controls would hold
// them. A --sum outside 1..4 throws std::invalid_argument before anything is written.
void runExportRegional(Session& session, const StepArguments& args);
