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

// Where exports go until the operator chooses: "C:\VELORA\ORDER" on Windows;
// elsewhere, where that folder means nothing, the same two levels under the
// home folder.
std::filesystem::path DefaultExportFolder();

}  // namespace velora::platform
