#pragma once

// Files another program holds open: a virus scanner reading a file just written, a spreadsheet
// showing a package, a backup program copying the journal. Windows keeps such a file from being
// renamed, removed or opened for writing while the other program has it without sharing; Unix
// keeps no file from anyone.

#include <QString>

namespace base {

// What this program means to do with a file another program may hold.
enum class FileUse {
    Rename,    // rename or remove it, or a folder with everything in it
    ReadWrite, // open it for reading and writing
};

// Whether another program holds `path` (for a folder about to be renamed: the folder or anything
// in it) so that it cannot be put to `use` now. Always false on a system that keeps no file from
// anyone.
bool inUseByAnotherProgram(const QString& path, FileUse use);

} // namespace base
