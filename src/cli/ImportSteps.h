#pragma once

#include "base/Log.h"
#include "base/Outcome.h"

#include <QString>

#include <functional>

namespace cli {

// Runs a use case on a file named on the command line. A file that is not there is a slip of
// the command line: the error lines the use case logs go to standard error too, each as it is
// logged, so that it stands after the log's lines before it wherever the two streams meet.
// Returns the use case's outcome.
base::Outcome onNamedFile(base::Log& log, const QString& path, const std::function<base::Outcome()>& useCase);

} // namespace cli
