// Holds a file open without sharing, as a spreadsheet program holds the
// workbook it shows on Windows: nobody else may read, write, rename or
// delete it meanwhile. Prints "HELD" once it holds the file, and lets go
// when the release file appears, or after at most the given seconds.
//   hold_file_open FILE RELEASE_FILE [SECONDS]
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: hold_file_open FILE RELEASE_FILE [SECONDS]\n", stderr);
        return 2;
    }
    const DWORD seconds = argc > 3 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) : 120;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    std::puts("HELD");
    std::fflush(stdout);
    const ULONGLONG deadline = GetTickCount64() + seconds * 1000ULL;
    while (GetTickCount64() < deadline && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) Sleep(50);
    CloseHandle(file);
    return 0;
}
