// hold-file PATH MILLISECONDS: opens the file or folder without sharing it, as a virus scanner
// opens a file just written, says "held" on a line of its own, keeps it for the time given and
// lets go. The Windows tests run it beside the program to see how it meets such a hold.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int main() {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr || count != 3) {
        std::fputs("usage: hold-file PATH MILLISECONDS\n", stderr);
        return 2;
    }
    const HANDLE held = ::CreateFileW(args[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr); // the flag opens folders too
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open: error %lu\n", ::GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    ::Sleep(static_cast<DWORD>(std::wcstoul(args[2], nullptr, 10)));
    ::CloseHandle(held);
    return 0;
}
