/*
 * Tests how the settings file's place is chosen. ChooseSettingsFile is checked as a pure function
 * of SettingsPlaceFacts, and XdgUserFolder as a function of two environment strings. The
 * running-program lookups and the developer-marker checks run under a temporarily set
 * XDG_CONFIG_HOME. ScopedEnvironment puts the variable back at the end of its scope, so one test's
 * environment never leaks into the next.
 */
#include "common/settings_location.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "common/developer_marker.h"
#include "support/temp_folder.h"

namespace velora {
namespace {

using testsupport::TempFolder;

namespace fs = std::filesystem;

// A labelled set of place facts with the settings file path expected for them.
struct PlaceCase {
    const char* what;
    SettingsPlaceFacts facts;
    fs::path expected;
};

// The cases give this order of precedence. A file beside a known program folder wins. Next comes
// the program folder when the platform keeps new files there. Then the per-user folder is used,
// then the program folder, and with nothing known, the bare name.
TEST(SettingsLocation, OneRuleForEveryInstallation) {
    const PlaceCase cases[] = {
        {"installed: the per-user file",
         {"/usr/bin", false, false, "/home/a/.config/velora-exporter"},
         "/home/a/.config/velora-exporter/velora-exporter.ini"},
        {"portable: a file beside the program wins",
         {"/opt/velora", true, false, "/home/a/.config/x"},
         "/opt/velora/velora-exporter.ini"},
        {"portable file even where new files go elsewhere",
         {"/opt/velora", true, true, "/home/a/x"},
         "/opt/velora/velora-exporter.ini"},
        {"platform keeps new files beside a writable program",
         {"C:/Tools", false, true, "C:/Users/a/x"},
         "C:/Tools/velora-exporter.ini"},
        {"no per-user folder known", {"/usr/bin", false, false, ""}, "/usr/bin/velora-exporter.ini"},
        {"nothing known: the bare name", {"", false, false, ""}, "velora-exporter.ini"},
        {"a file beside an unknown folder is no file",
         {"", true, false, "/home/a/x"},
         "/home/a/x/velora-exporter.ini"},
    };
    for (const PlaceCase& c : cases) {
        EXPECT_EQ(ChooseSettingsFile(c.facts), c.expected) << c.what;
    }
}

// An absolute XDG value wins even with no HOME. Otherwise an absolute HOME gives HOME/.config. An
// empty or relative HOME with no usable XDG value gives an empty path.
TEST(SettingsLocation, PerUserFolderFollowsTheBaseDirectoryConvention) {
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/a", "/cfg/velora-exporter"},
        {"", "/home/a", "/home/a/.config/velora-exporter"},
        {"relative/cfg", "/home/a", "/home/a/.config/velora-exporter"},  // a relative one is ignored
        {"", "", ""},
        {"", "relative-home", ""},
        {"/cfg", "", "/cfg/velora-exporter"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XdgUserFolder(c.xdg, c.home), c.expected)
            << "XDG_CONFIG_HOME=" << c.xdg << " HOME=" << c.home;
    }
}

// Sets an environment variable for the scope of a test, restoring it after.
class ScopedEnvironment {
public:
    // The old value is copied before setenv, since the pointer getenv returned may not survive the
    // change.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Puts back the earlier value, or removes the variable if there was none before.
    ~ScopedEnvironment() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is forbidden so the restore runs exactly once.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name given must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// The test program's own folder has no settings file, so the running
// program's place is the per-user one, taken from the environment.
TEST(SettingsLocation, RunningProgramUsesTheEnvironmentsFolder) {
    TempFolder config;
    ScopedEnvironment xdg("XDG_CONFIG_HOME", config.path().string());
    const fs::path folder = config / "velora-exporter";

    // Looking up the place to read must not create the folder. Asking for the place to write
    // creates it, with owner-only permissions.
    EXPECT_EQ(SettingsFileLocation(), folder / "velora-exporter.ini");
    EXPECT_FALSE(fs::exists(folder)) << "reading makes no folder";

    EXPECT_EQ(SettingsFileLocationForWriting(), folder / "velora-exporter.ini");
    ASSERT_TRUE(fs::is_directory(folder));
    // Masking with perms::all compares only the permission bits.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(SettingsLocation, DeveloperMarkerInThePerUserFolderCounts) {
    TempFolder config;
    ScopedEnvironment xdg("XDG_CONFIG_HOME", config.path().string());
    const fs::path marker = config / "velora-exporter" / "developer.marker";
    EXPECT_EQ(UserDeveloperMarkerPath(), marker);

    // Only meaningful where the machine itself is not marked.
    if (fs::exists(DeveloperMarkerPath())) GTEST_SKIP() << "this machine has the machine-wide marker";
    EXPECT_FALSE(DeveloperMarkerExists());
    fs::create_directories(marker.parent_path());
    std::ofstream(marker).close();
    EXPECT_TRUE(DeveloperMarkerExists());

    // An active override stands for both places.
    {
        // While the override is active, only its path counts, so the per-user marker is ignored.
        ScopedDeveloperMarkerPath elsewhere(config / "absent.marker");
        EXPECT_FALSE(DeveloperMarkerExists());
    }
    fs::remove(marker);
    // A folder with the marker's name must not count as a marker.
    fs::create_directory(marker);
    EXPECT_FALSE(DeveloperMarkerExists()) << "a folder of that name is no marker";
}

}  // namespace
}  // namespace velora
