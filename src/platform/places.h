#pragma once

#include <filesystem>
#include <string>

namespace velora::platform {

// This machine's network name; empty when it has none.
std::string HostName();

// The name the user logged in with (USER, USERNAME on Windows); empty when unknown.
std::string LoginName();

// The user's home folder; empty when unknown.
std::filesystem::path HomeFolder();

// How this system keeps a user's program settings.
struct SettingsCustom {
    // Windows: settings go in the roaming application data folder, and a
    // portable copy (one in a folder it may write) keeps them beside itself.
    // Elsewhere: under the freedesktop.org config home.
    bool windows = false;
    // Windows: the roaming application data folder (%APPDATA%); empty when
    // unknown, and elsewhere.
    std::filesystem::path app_data_folder;
    // Elsewhere: $XDG_CONFIG_HOME as set (may be empty or relative).
    std::string xdg_config_home;
};
SettingsCustom SystemSettingsCustom();

// Where exports go until the operator chooses: "C:\VELORA\ORDER" on Windows;
// elsewhere, where that folder means nothing, the same two levels under the
// home folder.
std::filesystem::path DefaultExportFolder();

}  // namespace velora::platform
