#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velora {

// The developer marker: a file at a fixed path whose mere existence stops the
// automatic release check at start and puts each preview's SQL on the
// clipboard. Its path and the tone flag's value name are kept scrambled in
// the program and turned plain only when used.
//
// Paths: /etc/velora-exporter/developer.marker on Linux (machine-wide, set by
// an administrator), and C:\VELORA\developer.marker on Windows. A file of the
// same name in the user's settings folder counts too, so that a developer
// marks their own account without administrator rights.

// The plain machine-wide marker path (the override when one is active).
std::filesystem::path DeveloperMarkerPath();

// The per-user marker: developer.marker in the user's settings folder;
// empty when that folder is unknown.
std::filesystem::path UserDeveloperMarkerPath();

// True when a marker file exists, machine-wide or per-user (only the
// override while one is active). A folder of that name does not count; any
// error while checking counts as "does not exist".
bool DeveloperMarkerExists();

// The plain name of the per-user tone flag value.
std::string ToneFlagValueName();

// Points the marker at another path for as long as the object lives (tests
// and tools that must not depend on the machine's own marker). Not thread-
// safe; nest only in last-in first-out order.
class ScopedDeveloperMarkerPath {
public:
    explicit ScopedDeveloperMarkerPath(std::filesystem::path path);
    ~ScopedDeveloperMarkerPath();
    ScopedDeveloperMarkerPath(const ScopedDeveloperMarkerPath&) = delete;
    ScopedDeveloperMarkerPath& operator=(const ScopedDeveloperMarkerPath&) = delete;

private:
    std::optional<std::filesystem::path> previous_;
};

}  // namespace velora
