/*
 * Answers host, login and folder questions from POSIX calls and the environment; the export folder
 * is built on the home folder, and the settings description carries only XDG_CONFIG_HOME.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/places.h"

namespace velora::platform {

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string LoginName() {
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::filesystem::path HomeFolder() {
    // A HOME that is not an absolute path is passed over for the effective user's
    // password-database entry.
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') return env;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

SettingsCustom SystemSettingsCustom() {
    SettingsCustom custom;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) custom.xdg_config_home = xdg;
    return custom;
}

std::filesystem::path DefaultExportFolder() {
    const std::filesystem::path home = HomeFolder();
    if (home.empty()) return std::filesystem::path("VELORA") / "ORDER";
    return home / "VELORA" / "ORDER";
}

}  // namespace velora::platform
