// The Windows replacement script, as text and as the bytes of its file.

#include <gtest/gtest.h>

#include <string>

#include "support/update_test_support.h"
#include "update/batch_script.h"

namespace velora::update {
namespace {

using namespace velora::update::testing;

// The template keeps three markers: EXEONLY for the program's file name, XXXXXX for the program's
// path and ZZZZZZ for the downloaded file's path. The label argument appears only in the countdown
// title.
TEST(SelfDeleteBatch, TemplateHasTheThirteenLines) {
    EXPECT_EQ(SelfDeleteBatchTemplate("VELORA"),
              "@echo off\n"
              "SETLOCAL ENABLEEXTENSIONS\n"
              "SETLOCAL ENABLEDELAYEDEXPANSION\n"
              "SET title=%~n0\n"
              "echo.Wait for auto install in 2 seconds\n"
              "FOR /l %%a in (2,-1,1) do (TITLE AUTO UPDATE - VELORA - Auto install in %%as&ping -n 2 -w 1 "
              "127.0.0.1>NUL)\n"
              "set mydir=%~dp0\n"
              "taskkill /f /im \"EXEONLY\"\n"
              "REM rename .new to .exe\n"
              "del /F \"XXXXXX\"\n"
              "rename \"ZZZZZZ\" \"EXEONLY\"\n"
              "start EXEONLY\n"
              "del /F %0");
}

// The arguments are template, file name, new file's path and program path. The del line gets
// C:\Apps\Tool.exe and the rename line gets C:\Apps\Tool.new, which shows which path fills which
// marker.
TEST(SelfDeleteBatch, FilledForAProgram) {
    const std::string text = FillSelfDeleteBatch(SelfDeleteBatchTemplate("VELORA"), "Tool.exe",
                                                 "C:\\Apps\\Tool.new", "C:\\Apps\\Tool.exe");
    EXPECT_EQ(text,
              "@echo off\n"
              "SETLOCAL ENABLEEXTENSIONS\n"
              "SETLOCAL ENABLEDELAYEDEXPANSION\n"
              "SET title=%~n0\n"
              "echo.Wait for auto install in 2 seconds\n"
              "FOR /l %%a in (2,-1,1) do (TITLE AUTO UPDATE - VELORA - Auto install in %%as&ping -n 2 -w 1 "
              "127.0.0.1>NUL)\n"
              "set mydir=%~dp0\n"
              "taskkill /f /im \"Tool.exe\"\n"
              "REM rename .new to .exe\n"
              "del /F \"C:\\Apps\\Tool.exe\"\n"
              "rename \"C:\\Apps\\Tool.new\" \"Tool.exe\"\n"
              "start Tool.exe\n"
              "del /F %0");
}

// Traced on the taskkill line: EXEONLY becomes zzzzzz.exe, the ZZZZZZ step turns that into
// C:\Xxxxxx\zzzzzz.new.exe, and the XXXXXX step then swaps its Xxxxxx for the whole program path.
// The fill order is therefore EXEONLY, ZZZZZZ, XXXXXX.
TEST(SelfDeleteBatch, LaterMarkersAreReplacedInWhatEarlierOnesBroughtIn) {
    // The file name spells ZZZZZZ and the folder XXXXXX in other cases: the
    // second step replaces inside the first one's text, the third inside
    // both.
    const std::string text = FillSelfDeleteBatch(SelfDeleteBatchTemplate("VELORA"), "zzzzzz.exe",
                                                 "C:\\Xxxxxx\\zzzzzz.new", "C:\\Xxxxxx\\zzzzzz.exe");
    const std::string tail = text.substr(text.find("taskkill"));
    EXPECT_EQ(
        tail,
        "taskkill /f /im \"C:\\C:\\Xxxxxx\\zzzzzz.exe\\zzzzzz.new.exe\"\n"
        "REM rename .new to .exe\n"
        "del /F \"C:\\Xxxxxx\\zzzzzz.exe\"\n"
        "rename \"C:\\C:\\Xxxxxx\\zzzzzz.exe\\zzzzzz.new\" \"C:\\C:\\Xxxxxx\\zzzzzz.exe\\zzzzzz.new.exe\"\n"
        "start C:\\C:\\Xxxxxx\\zzzzzz.exe\\zzzzzz.new.exe\n"
        "del /F %0");
}

TEST(ReplaceIgnoringCase, ReplacesEveryOccurrenceOnce) {
    // The marker matches in any case, and each match is replaced by the given text as it stands.
    EXPECT_EQ(ReplaceIgnoringCase("ExeOnly exeonly EXEONLY", "EXEONLY", "a"), "a a a");
    // Scanning resumes after the inserted text. The match at 0 becomes XXXXXX!, the inserted
    // XXXXXX is not searched again, and the one remaining X is too short to match.
    EXPECT_EQ(ReplaceIgnoringCase("XXXXXXX", "XXXXXX", "XXXXXX!"), "XXXXXX!X");
    // Without a match the text comes back unchanged.
    EXPECT_EQ(ReplaceIgnoringCase("no marker", "ZZZZZZ", "x"), "no marker");
}

TEST(MatchesIgnoringCase, MarkerAtAPlaceAnyCase) {
    // The second argument is the position where the marker must start.
    EXPECT_TRUE(MatchesIgnoringCase("start ExeOnly", 6, "EXEONLY"));
    // A marker that would run past the end of the text does not match.
    EXPECT_FALSE(MatchesIgnoringCase("start ExeOnl", 6, "EXEONLY"));
    EXPECT_FALSE(MatchesIgnoringCase("start ExeOnly", 5, "EXEONLY"));
    // Only ASCII letters fold: "\xC3\x89" is not "\xC3\xA9".
    EXPECT_FALSE(MatchesIgnoringCase("\xC3\x89", 0, "\xC3\xA9"));
    // An empty marker matches at any position up to the text's length, but not beyond it.
    EXPECT_TRUE(MatchesIgnoringCase("abc", 3, ""));
    EXPECT_FALSE(MatchesIgnoringCase("abc", 4, ""));
}

TEST(SelfDeleteBatch, FileIsCrLfLinesInTheAnsiCodePage) {
    // "é" and "€" exist in Windows-1252 (0xE9, 0x80); "中" does not.
    EXPECT_EQ(BatchFileBytes("del /F \"C:\\Caf\xC3\xA9 \xE2\x82\xAC\\Tool.exe\"\nstart \xE4\xB8\xAD.exe"),
              "del /F \"C:\\Caf\xE9 \x80\\Tool.exe\"\r\nstart ?.exe\r\n");
    // A CRLF pair already present stays single, and a final newline is not doubled. The first text
    // had none, so one is added.
    EXPECT_EQ(BatchFileBytes("a\r\nb\n"), "a\r\nb\r\n");

    TempFolder scratch;
    const std::string text = FillSelfDeleteBatch(SelfDeleteBatchTemplate("VELORA"), "Tool.exe",
                                                 "C:\\Apps\\Tool.new", "C:\\Apps\\Tool.exe");
    // The script is written into the given folder as SelfDelete.bat, and the returned path names
    // it.
    EXPECT_EQ(WriteSelfDeleteBatch(scratch.path(), text), scratch.path() / "SelfDelete.bat");
    // Every line, the last included, ends with CRLF although the filled text ends without a
    // newline.
    EXPECT_EQ(ReadFile(scratch.path() / "SelfDelete.bat"),
              "@echo off\r\n"
              "SETLOCAL ENABLEEXTENSIONS\r\n"
              "SETLOCAL ENABLEDELAYEDEXPANSION\r\n"
              "SET title=%~n0\r\n"
              "echo.Wait for auto install in 2 seconds\r\n"
              "FOR /l %%a in (2,-1,1) do (TITLE AUTO UPDATE - VELORA - Auto install in %%as&ping -n 2 -w 1 "
              "127.0.0.1>NUL)\r\n"
              "set mydir=%~dp0\r\n"
              "taskkill /f /im \"Tool.exe\"\r\n"
              "REM rename .new to .exe\r\n"
              "del /F \"C:\\Apps\\Tool.exe\"\r\n"
              "rename \"C:\\Apps\\Tool.new\" \"Tool.exe\"\r\n"
              "start Tool.exe\r\n"
              "del /F %0\r\n");
}

}  // namespace
}  // namespace velora::update
