#pragma once

namespace base {
class Log;
} // namespace base

namespace store {
class RecordTable;
struct References;
} // namespace store

namespace refs {

// Completes the records from the references: by its organisation code a record takes the
// organisation's columns, by its measure identifier the measure's, the first reference row of
// a key winning. Logs what each pass found.
void enrich(store::RecordTable& storage, const store::References& references, base::Log& log);

} // namespace refs
