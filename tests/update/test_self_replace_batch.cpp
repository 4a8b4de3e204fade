// The mended Windows replacement script: markers filled once, values escaped
// for cmd, the new build started by its full path, unsafe paths refused.
// (tests/win32 runs these scripts with Wine's cmd.)

#include <gtest/gtest.h>

#include <string>

#include "update/self_replace_batch.h"

namespace velora::update {
namespace {

// Returns the text from the first occurrence of the given start onward. If that start is absent,
// find gives npos and substr throws std::out_of_range, which fails the test.
std::string LinesFrom(const std::string& text, const std::string& first_line_start) {
    return text.substr(text.find(first_line_start));
}

TEST(SelfReplaceBatch, StartsTheNewBuildByItsFullPath) {
    const std::string text = SelfReplaceBatch("VELORA", "C:\\Apps\\Tool.exe", "C:\\Apps\\Tool.new");
    // taskkill and the rename target take only the file name, while del and start use the full
    // path. start's empty quoted first argument is the window title, so the path is not taken as
    // one. The last line deletes the script itself through %0.
    EXPECT_EQ(LinesFrom(text, "taskkill"),
              "taskkill /f /im \"Tool.exe\"\n"
              "REM rename .new to .exe\n"
              "del /F \"C:\\Apps\\Tool.exe\"\n"
              "rename \"C:\\Apps\\Tool.new\" \"Tool.exe\"\n"
              "start \"\" \"C:\\Apps\\Tool.exe\"\n"
              "del /F %0");
    // The label passed in appears only in the countdown title.
    EXPECT_EQ(text.substr(0, text.find("taskkill")),
              "@echo off\n"
              "SETLOCAL ENABLEEXTENSIONS\n"
              "SETLOCAL ENABLEDELAYEDEXPANSION\n"
              "SET title=%~n0\n"
              "echo.Wait for auto install in 2 seconds\n"
              "FOR /l %%a in (2,-1,1) do (TITLE AUTO UPDATE - VELORA - Auto install in %%as&ping -n 2 -w 1 "
              "127.0.0.1>NUL)\n"
              "set mydir=%~dp0\n");
}

TEST(SelfReplaceBatch, PercentIsDoubledAndMarkerTextsInPathsStayAsTheyAre) {
    // Percent signs are doubled so cmd does not expand %PATH%, while ^ and & stay as written
    // inside the double quotes.
    const std::string text = SelfReplaceBatch("VELORA", "C:\\a %PATH% ^ & Xxxxxx\\zzzzzz.exe",
                                              "C:\\a %PATH% ^ & Xxxxxx\\zzzzzz.new");
    EXPECT_EQ(LinesFrom(text, "taskkill"),
              "taskkill /f /im \"zzzzzz.exe\"\n"
              "REM rename .new to .exe\n"
              "del /F \"C:\\a %%PATH%% ^ & Xxxxxx\\zzzzzz.exe\"\n"
              "rename \"C:\\a %%PATH%% ^ & Xxxxxx\\zzzzzz.new\" \"zzzzzz.exe\"\n"
              "start \"\" \"C:\\a %%PATH%% ^ & Xxxxxx\\zzzzzz.exe\"\n"
              "del /F %0");
}

TEST(SelfReplaceBatch, PathsTheScriptCannotCarryAreRefusedWithALogLine) {
    struct Case {
        const char* program;
        bool refused;
    };
    // The header enables delayed expansion, so a path with ! is refused, as are non-ASCII bytes
    // and a tab. % ^ & are carried.
    const Case cases[] = {
        {"C:\\Apps\\Tool.exe", false}, {"C:\\a %b% ^c &d\\Tool.exe", false},
        {"C:\\Hai!\\Tool.exe", true},  {"C:\\Jos\xC3\xA9\\Tool.exe", true},
        {"C:\\a\tb\\Tool.exe", true},
    };
    for (const Case& c : cases) {
        const std::string program = c.program;
        // Swaps the last three characters, exe, for new.
        const std::string new_build = program.substr(0, program.size() - 3) + "new";
        const std::string refusal = SelfReplaceBatchRefusal(program, new_build);
        EXPECT_EQ(!refusal.empty(), c.refused) << program;
        if (c.refused) {
            // The refusal names the program path, so the log line shows which path was refused.
            EXPECT_NE(refusal.find(program), std::string::npos) << refusal;
        }
    }
}

}  // namespace
}  // namespace velora::update
