// The replacement script run by cmd, as the release window starts it: in
// program folders whose names hold what cmd treats specially or the
// template's marker texts (and, for one, from a working folder other than
// the program's), the new build replaces the program and is the one that
// starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "update/batch_script.h"
#include "update/self_replace_batch.h"

namespace velora::update {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::wstring ReadWide(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

bool WaitForFile(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// cmd /c with the script, started in `working_folder`: by its bare name in
// its own folder, as the release check starts it, or by its quoted full path
// from elsewhere (only for paths without "%", which cmd would expand on its
// own command line).
HANDLE StartScript(const fs::path& script, const fs::path& working_folder) {
    const bool own_folder = script.parent_path() == working_folder;
    std::wstring command =
        L"cmd.exe /c " + (own_folder ? script.filename().wstring() : L"\"\"" + script.wstring() + L"\"\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        working_folder.c_str(), &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

TEST(SelfReplaceBatchUnderCmd, NewBuildReplacesTheProgramAndStartsByItsFullPath) {
    const fs::path marker_program = fs::path(STARTED_MARKER);
    ASSERT_TRUE(fs::exists(marker_program));
    const fs::path scratch =
        fs::temp_directory_path() / ("velora-batch-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(scratch);
    const std::vector<std::string> folders = {"plain", "a %PATH% b %%", "x ^ y & z", "Xxxxxx zzzzzz EXEONLY"};
    // Each program has a name of its own: the script ends every process of
    // its program's name, and the four run at once.
    auto program_name = [](std::size_t i) { return "Tool" + std::to_string(i); };
    std::vector<HANDLE> scripts;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const fs::path folder = scratch / folders[i];
        fs::create_directories(folder);
        fs::copy_file(marker_program, folder / (program_name(i) + ".new"));
        std::ofstream(folder / (program_name(i) + ".exe")) << "old build";
        const std::string program = Utf8(folder / (program_name(i) + ".exe"));
        const std::string new_build = Utf8(folder / (program_name(i) + ".new"));
        ASSERT_EQ(SelfReplaceBatchRefusal(program, new_build), "");
        std::ofstream(folder / "SelfDelete.bat", std::ios::binary)
            << BatchFileBytes(SelfReplaceBatch("VELORA", program, new_build));
        // The plain folder's script runs from another working folder: the
        // new build starts all the same, by its full path.
        scripts.push_back(StartScript(folder / "SelfDelete.bat", i == 0 ? scratch : folder));
        ASSERT_NE(scripts.back(), nullptr);
    }
    for (HANDLE script : scripts) {
        EXPECT_EQ(WaitForSingleObject(script, 60000), WAIT_OBJECT_0);
        CloseHandle(script);
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const fs::path folder = scratch / folders[i];
        const fs::path program = folder / (program_name(i) + ".exe");
        EXPECT_TRUE(WaitForFile(folder / "started.txt")) << folders[i] << ": the new build did not start";
        EXPECT_EQ(ReadWide(folder / "started.txt"), program.wstring()) << folders[i];
        EXPECT_FALSE(fs::exists(folder / (program_name(i) + ".new"))) << folders[i];
        EXPECT_EQ(fs::file_size(program), fs::file_size(marker_program)) << folders[i];
        EXPECT_FALSE(fs::exists(folder / "SelfDelete.bat")) << folders[i] << ": the script deletes itself";
    }
    EXPECT_FALSE(fs::exists(scratch / "started.txt"));
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

}  // namespace
}  // namespace velora::update
