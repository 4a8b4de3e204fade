// Replacing a file by renaming: temporary names that never look like the
// final file, a temporary file swapped for a link is never renamed into
// place, and the cleanup of temporary files whose process has ended.
#include "common/replacement_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace velora {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace fs = std::filesystem;

// Gathers the bare names of a folder's direct entries into a sorted set, so a test can compare the
// whole folder at once, leftover temporary files included.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Gives the machine name that temporary names are expected to carry. The buffer starts zeroed and
// the call may fill only 255 bytes, so the text stays terminated even when a long name is cut.
std::string Host() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The id of a process that has ended (and been reaped).
long EndedProcess() {
    // The child leaves at once and waitpid reaps it, so the returned id names a process that has
    // fully ended, not one left waiting to be reaped.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Expected layout: a dot, the target's file name, a dot, the host, a dash, the pid, a dash, the
// counter and ".part", all in the target's folder. For "bin/velora-exporter.new" on host h with
// pid 123 and counter 7, that is "bin/.velora-exporter.new.h-123-7.part".
TEST(ReplacementFileName, IsHiddenBesideTheTargetAndEndsInPart) {
    for (const std::string target :
         {"/data/out/KORDAN-MASTER-2017-03-25-143005.xls",
          "/data/out/KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-143005.csv", "bin/velora-exporter.new"}) {
        SCOPED_TRACE(target);
        const fs::path temporary = TemporaryPathFor(target, 7);
        EXPECT_EQ(temporary.parent_path(), fs::path(target).parent_path());
        const std::string name = temporary.filename().string();
        EXPECT_EQ(name, "." + fs::path(target).filename().string() + "." + Host() + "-" +
                            std::to_string(::getpid()) + "-7.part");
        // The name ends in ".part", so it never has the ".xls", ".csv" or ".new" extension that a
        // reader of the folder would take for a finished file.
        EXPECT_NE(temporary.extension(), fs::path(target).extension());
    }
}

// Dropping a ReplacementFile without Commit must leave the target untouched and remove its
// temporary file. WriteAt overwrites bytes already written, so "head-tail" with "HEAD" written at
// offset 0 becomes "HEAD-tail".
TEST(ReplacementFile, CommitReplacesTheTargetAndDroppingLeavesItAlone) {
    TempFolder folder;
    const fs::path target = folder / "file.csv";
    WriteFile(target, "old");
    {
        ReplacementFile dropped(target);
        dropped.Write("never");
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Names(folder.path()), std::set<std::string>{"file.csv"});

    ReplacementFile file(target);
    file.Write("head");
    file.Write("-tail");
    file.WriteAt(0, "HEAD");
    // Until Commit, every write lands only in the temporary file.
    EXPECT_EQ(ReadFile(target), "old");
    file.Commit();
    EXPECT_EQ(ReadFile(target), "HEAD-tail");
    EXPECT_EQ(Names(folder.path()), std::set<std::string>{"file.csv"});
}

// The temporary path is swapped for a link to another file after the first write. Commit must then
// refuse with a kCreate error, the linked file must keep its content, and nothing may appear at
// the target.
TEST(ReplacementFile, ATemporaryFileSwappedForALinkIsNeverRenamedIntoPlace) {
    TempFolder folder;
    const fs::path victim = folder / "victim";
    WriteFile(victim, "precious");
    const fs::path target = folder / "out.xls";
    ReplacementFile file(target);
    file.Write("first");
    fs::remove(file.TemporaryPath());
    fs::create_symlink(victim, file.TemporaryPath());
    file.Write("second");  // still our own file, through its descriptor
    try {
        file.Commit();
        ADD_FAILURE() << "no error";
    } catch (const ReplacementFileError& e) {
        EXPECT_EQ(e.step(), ReplacementFileError::Step::kCreate);
        EXPECT_EQ(std::string(e.what()),
                  "The temporary file " + file.TemporaryPath().string() + " was replaced by another");
    }
    EXPECT_EQ(ReadFile(victim), "precious");
    // symlink_status is used so that a link at the target would count as present even if it
    // pointed nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

// A missing parent folder makes the constructor itself throw, and the message is the system's own
// text for the error.
TEST(ReplacementFile, CreateFailuresCarryTheSystemsReason) {
    TempFolder folder;
    try {
        ReplacementFile file(folder / "missing" / "x.csv");
        ADD_FAILURE() << "no error";
    } catch (const ReplacementFileError& e) {
        EXPECT_EQ(e.step(), ReplacementFileError::Step::kCreate);
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
}

// Only names that parse completely are removed: a leading dot, a target the predicate accepts,
// this host, a numeric id of a process that has ended, and the ".part" ending. A live pid, another
// host, a rejected target, a final file, a wrong ending and a non-numeric pid all stay.
TEST(AbandonedTemporaryFiles, OnlyThoseOfEndedProcessesOfThisMachineThatAreOursGo) {
    TempFolder folder;
    const std::string ended = std::to_string(EndedProcess());
    const std::string live = std::to_string(::getpid());
    const std::string host = Host();
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".KORDAN-MASTER-2017-03-25-143005.xls." + host + "-" + ended + "-0.part", true},
        {".KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-1.csv." + host + "-" + ended + "-12.part", true},
        {".KORDAN-MASTER-2017-03-25-143005.xls." + host + "-" + live + "-0.part", false},  // a live run
        {".KORDAN-MASTER-2017-03-25-143005.xls.other-machine-" + ended + "-0.part", false},
        {".notes.txt." + host + "-" + ended + "-0.part", false},  // not one of ours
        {"KORDAN-MASTER-2017-03-25-143005.xls", false},           // a final file
        {".KORDAN-MASTER-x.xls." + host + "-" + ended + "-0.tmp", false},
        {".KORDAN-MASTER-x.xls." + host + "-abc-0.part", false},
    };
    for (const Case& c : cases) WriteFile(folder / c.name, "x");

    // The predicate receives the target name recovered from inside the temporary name, so
    // ".notes.txt..." is rejected because "notes.txt" does not start with the prefix.
    const int removed = RemoveAbandonedTemporaryFiles(
        folder.path(), [](std::string_view target) { return target.starts_with("KORDAN-"); });

    const std::set<std::string> left = Names(folder.path());
    int expected_removed = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(left.count(c.name), c.removed ? 0u : 1u) << c.name;
        expected_removed += c.removed ? 1 : 0;
    }
    // The count returned must match the files actually deleted, which is two for this table.
    EXPECT_EQ(removed, expected_removed);
}

}  // namespace
}  // namespace velora
