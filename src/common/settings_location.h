#pragma once

#include <filesystem>
#include <string_view>

namespace velora {

// Where the window and velora-export keep the settings file. One rule for
// both programs, so that the exporter always reads what the window saved.

inline constexpr std::string_view kSettingsFileName = "velora-exporter.ini";

// What the rule needs to know about the machine. The platform's source
// gathers it; the rule itself touches nothing.
struct SettingsPlaceFacts {
    // The running program's folder; empty when it cannot be told.
    std::filesystem::path program_folder;
    // A settings file is already beside the program (a portable installation).
    bool file_beside_program = false;
    // A new settings file goes beside the program too. False on Linux, where
    // programs live in system folders; a platform where portable copies are
    // the custom (a writable program folder on Windows) sets it.
    bool new_file_beside_program = false;
    // The per-user settings folder; empty when it cannot be told.
    std::filesystem::path user_folder;
};

// The rule: the file beside the program when one is there, else the file in
// the per-user folder, else (no per-user folder known, or the platform keeps
// new files beside the program) beside the program.
std::filesystem::path ChooseSettingsFile(const SettingsPlaceFacts& facts);

// The per-user folder under the freedesktop.org base-directory convention:
// $XDG_CONFIG_HOME/velora-exporter, or $HOME/.config/velora-exporter when
// XDG_CONFIG_HOME is unset, empty or relative (the convention says to ignore
// a relative one). Empty when neither gives an absolute folder.
std::filesystem::path XdgUserFolder(std::string_view xdg_config_home, std::string_view home);

// The platform's facts for the running program (settings_location_posix.cpp
// and its counterparts).
SettingsPlaceFacts GatherSettingsPlaceFacts();

// This user's settings folder (may not exist yet); empty when unknown.
std::filesystem::path UserSettingsFolder();

// The settings file of the running program, by the rule above.
std::filesystem::path SettingsFileLocation();

// As SettingsFileLocation, for a program that will write the file: the
// per-user folder is made when it is the chosen place (readable by the user
// only). A folder that cannot be made is left to the write to report.
std::filesystem::path SettingsFileLocationForWriting();

}  // namespace velora
