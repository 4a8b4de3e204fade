/*
 * Checks the developer marker. It has a fixed machine-wide path on each system and a fixed
 * tone-flag value name. Only a regular file at the path counts as present: an empty file is
 * enough, while a folder or a path that runs through a file counts as absent.
 * ScopedDeveloperMarkerPath replaces the path for its lifetime and restores the previous one on
 * destruction, so nested scopes unwind like a stack.
 */
#include "common/developer_marker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace velora {
namespace {

using testsupport::TempFolder;

// The machine-wide marker of each system.
#ifdef _WIN32
const std::filesystem::path kMachineMarker(L"C:\\VELORA\\developer.marker");
#else
const std::filesystem::path kMachineMarker("/etc/velora-exporter/developer.marker");
#endif

TEST(DeveloperMarker, PlainPathAndToneFlagName) {
    EXPECT_EQ(DeveloperMarkerPath(), kMachineMarker);
    EXPECT_EQ(ToneFlagValueName(), "ToneOnInfo");
}

TEST(DeveloperMarker, ExistenceOfTheFileIsAllThatCounts) {
    TempFolder folder;
    const auto marker = folder / "developer.marker";
    ScopedDeveloperMarkerPath scope(marker);
    EXPECT_EQ(DeveloperMarkerPath(), marker);
    EXPECT_FALSE(DeveloperMarkerExists());

    std::ofstream(marker).close();  // empty content is enough
    EXPECT_TRUE(DeveloperMarkerExists());

    std::filesystem::remove(marker);
    std::filesystem::create_directory(marker);
    EXPECT_FALSE(DeveloperMarkerExists());
}

TEST(DeveloperMarker, UnreachablePathCountsAsAbsent) {
    TempFolder folder;
    std::ofstream(folder / "file").close();
    ScopedDeveloperMarkerPath scope(folder / "file" / "developer.marker");  // a file as a folder
    EXPECT_FALSE(DeveloperMarkerExists());
}

TEST(DeveloperMarker, OverridesNestAndRestore) {
    {
        // The paths are only compared as values, never created, so /nonexistent is enough.
        ScopedDeveloperMarkerPath outer("/nonexistent/a");
        {
            ScopedDeveloperMarkerPath inner("/nonexistent/b");
            EXPECT_EQ(DeveloperMarkerPath(), std::filesystem::path("/nonexistent/b"));
        }
        EXPECT_EQ(DeveloperMarkerPath(), std::filesystem::path("/nonexistent/a"));
    }
    EXPECT_EQ(DeveloperMarkerPath(), kMachineMarker);
}

}  // namespace
}  // namespace velora
