// A stand-in for a new build: once started, it writes its own full path into
// "started.txt" beside itself, so a test sees which file ran. Small (no C++
// library), so that the Windows build can check its signature.
#include <windows.h>

int main() {
    wchar_t own_path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, own_path, MAX_PATH);
    wchar_t marker[MAX_PATH + 16] = {};
    lstrcpynW(marker, own_path, MAX_PATH);
    wchar_t* slash = marker;
    for (wchar_t* at = marker; *at; ++at)
        if (*at == L'\\') slash = at + 1;
    lstrcpyW(slash, L"started.txt");
    HANDLE file =
        CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, own_path, length * sizeof(wchar_t), &written, nullptr);
    CloseHandle(file);
    return 0;
}
