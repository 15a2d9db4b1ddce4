#pragma once

#include "base/Outcome.h"

#include <QString>

#include <functional>

// Runs a use case on a file named on the command line. A file that is not there is a slip of
// the command line: the use case's error lines go to standard error too, after the log printed
// so far. Returns the use case's outcome.
Outcome onNamedFile(const QString& path, const std::function<Outcome()>& useCase);
