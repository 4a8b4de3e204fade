// The settings places on Windows: a portable copy keeps its file beside the
// program as long as the program's folder can be written; an installed one
// (Program Files) keeps it in %APPDATA%\Velora Exporter.
#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <system_error>

#include "common/settings_location.h"

namespace velora {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kUserFolderName = L"Velora Exporter";

fs::path ProgramFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return fs::path(name).parent_path();
        }
        name.resize(name.size() * 2);  // truncated: try a longer buffer
    }
}

// Whether a file can be made in `folder`: tried, as permissions on Windows
// are more than the read-only attribute shows.
bool CanWriteIn(const fs::path& folder) {
    const fs::path probe = folder / L".velora-exporter-write-test.tmp";
    const HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

}  // namespace

fs::path UserSettingsFolder() {
    PWSTR app_data = nullptr;
    fs::path folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &app_data))) {
        folder = fs::path(app_data) / kUserFolderName;
    }
    ::CoTaskMemFree(app_data);
    return folder;
}

SettingsPlaceFacts GatherSettingsPlaceFacts() {
    SettingsPlaceFacts facts;
    facts.program_folder = ProgramFolder();
    std::error_code error;
    facts.file_beside_program =
        !facts.program_folder.empty() && fs::is_regular_file(facts.program_folder / kSettingsFileName, error);
    facts.new_file_beside_program = !facts.program_folder.empty() && CanWriteIn(facts.program_folder);
    facts.user_folder = UserSettingsFolder();
    return facts;
}

}  // namespace velora
