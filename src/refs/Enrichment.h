#pragma once

class Log;
class RecordTable;
struct References;

namespace refs {

// Completes the records from the references: by its organisation code a record takes the
// organisation's columns, by its measure identifier the measure's, the first reference row of
// a key winning. Logs what each pass found.
void enrich(RecordTable& storage, const References& references, Log& log);

} // namespace refs
