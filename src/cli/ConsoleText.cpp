/*
 * Sends UTF-8 text to the standard streams, choosing on Windows between a console and a redirected
 * stream. writeToStandardOutput goes through writeText and adds the error check that plain
 * writeText leaves out, so a step's data belongs in the former.
 */
#include "cli/ConsoleText.h"

#include "base/OperationError.h"

#include <QString>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace cli {

#ifdef Q_OS_WIN

namespace {

// The console behind `stream`, or null when it goes to a file or a pipe.
HANDLE consoleOf(FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode fails on a handle that is not a console, which is how a file or a pipe is
    // told apart; the mode itself is not used.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

void useBinaryStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void writeText(FILE* stream, const QByteArray& utf8) {
    if (HANDLE console = consoleOf(stream)) {
        // WriteConsoleW bypasses the C library's buffer, so text already buffered there must go
        // out first to keep its place.
        std::fflush(stream);
        const QString text = QString::fromUtf8(utf8);
        DWORD written = 0;
        WriteConsoleW(console, text.utf16(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream);
}

#else

void useBinaryStandardStreams() {}

void writeText(FILE* stream, const QByteArray& utf8) {
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream);
}

#endif

void writeToStandardOutput(const QByteArray& text) {
    std::fflush(stdout);
    // A stale error flag or errno would be blamed on this text, so both are reset before the
    // write.
    std::clearerr(stdout);
    errno = 0;
    writeText(stdout, text);
    // fwrite may merely fill the buffer, so a full disk can show up as late as the flush. EIO
    // stands in when errno was left at 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        throw base::OperationError(QStringLiteral("Не удалось записать таблицу в стандартный вывод: ") +
                                   reason);
    }
}

} // namespace cli
