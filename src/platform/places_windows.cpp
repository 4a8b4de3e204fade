#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>

#include "platform/places.h"
#include "platform/process.h"
#include "platform/windows_text.h"

namespace velora::platform {

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return {};
    return windows::Utf8FromWide(std::wstring_view(name, size));
}

std::string LoginName() { return EnvironmentVariable("USERNAME").value_or(std::string()); }

std::filesystem::path HomeFolder() {
    // Read wide: a path made from UTF-8 text would be taken as the ANSI code page's.
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && profile[0] != L'\0') return profile;
    return {};
}

SettingsCustom SystemSettingsCustom() {
    SettingsCustom custom;
    custom.windows = true;
    PWSTR app_data = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &app_data)))
        custom.app_data_folder = std::filesystem::path(app_data);
    CoTaskMemFree(app_data);
    return custom;
}

std::filesystem::path DefaultExportFolder() { return std::filesystem::path(L"C:\\VELORA\\ORDER"); }

}  // namespace velora::platform
