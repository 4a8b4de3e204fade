// velora-export run as a program: options, messages, exit statuses and the
// files it writes, on the fixture database of the export run's tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/secret_protector.h"
#include "support/file_bytes.h"
#include "support/kordan_fixture.h"
#include "support/temp_folder.h"
#include "support/xls_readback.h"

// The process's own environment, which Start copies into each child after removing the variables
// it sets itself.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// Result of one finished run. exit stays -1 when the program could not be started or ended without
// a normal exit, for example by a signal. out and err hold the whole captured streams.
struct Outcome {
    int exit = -1;
    std::string out;
    std::string err;
};

// Each test gets a fresh TempFolder holding the fixture database, a not-yet-created output folder
// and a private home folder, so runs never see the tester's own settings, key files or demo
// database.
class VeloraExport : public ::testing::Test {
protected:
    // The fixture database is built before any test body runs, so every Run can point --server at
    // database_ straight away.
    VeloraExport() {
        testsupport::MakeFixtureDatabase(database_);
        fs::create_directories(home_);
    }

    // A started program and where its output goes.
    struct Started {
        pid_t pid = -1;
        std::string out_file, err_file;
    };

    // Runs the program with standard input from /dev/null, in an
    // environment whose home, data and configuration folders are the test's
    // own, without VELORA_PASSWORD unless given.
    Outcome Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {}) {
        return Wait(Start(args, extra));
    }

    // Starts the program as Run does; `tag` keeps the output files of
    // programs running at the same time apart.
    Started Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {},
                  const std::string& tag = "") {
        // Drops HOME, the two XDG folders and VELORA_PASSWORD from the inherited environment.
        // Without this, a password set in the tester's shell would reach the program, and the
        // no-password cases could not fail as expected. A password reaches the program only
        // through extra.
        std::vector<std::string> env_text;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // The name is the text up to the first '='. An entry with no '=' makes find return
            // npos, so its whole text becomes the name.
            const std::string name = entry.substr(0, entry.find('='));
            if (name == "HOME" || name == "XDG_DATA_HOME" || name == "XDG_CONFIG_HOME" ||
                name == "VELORA_PASSWORD")
                continue;
            env_text.push_back(entry);
        }
        // Puts the per-user folders under home_. This is why the per-user settings file is
        // expected at home_/config/velora-exporter and the demo database at
        // home_/data/velora-exporter.
        env_text.push_back("HOME=" + home_);
        env_text.push_back("XDG_DATA_HOME=" + home_ + "/data");
        env_text.push_back("XDG_CONFIG_HOME=" + home_ + "/config");
        // extra comes after the fixed entries, so VELORA_PASSWORD given here is the only copy the
        // child sees.
        for (const auto& [name, value] : extra) env_text.push_back(name + "=" + value);
        std::vector<char*> envp;
        // envp and argv hold pointers into env_text and argv_text, so those vectors must not
        // change or go out of scope before posix_spawn returns. Both live until the end of this
        // function.
        for (std::string& entry : env_text) envp.push_back(entry.data());
        envp.push_back(nullptr);

        // posix_spawn does not search PATH, so argv[0] must be a usable path. The program path
        // comes from the build definition VELORA_EXPORT_PROGRAM.
        std::vector<std::string> argv_text = {VELORA_EXPORT_PROGRAM};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argv_text) argv.push_back(arg.data());
        argv.push_back(nullptr);

        Started started;
        // With tag "1" the files are stdout1.txt and stderr1.txt. Runs started together with the
        // same tag would share files, and O_TRUNC would wipe each other's output.
        started.out_file = folder_.File("stdout" + tag + ".txt");
        started.err_file = folder_.File("stderr" + tag + ".txt");
        const std::string& out_file = started.out_file;
        const std::string& err_file = started.err_file;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input comes from /dev/null and the session has no controlling terminal.
        // Together these give the program no terminal to ask for a password on, which is why the
        // missing-password case ends with an error instead of waiting.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // no controlling terminal
        // If the spawn fails, pid is -1. Wait then skips waitpid and reports exit -1.
        if (posix_spawn(&started.pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            started.pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return started;
    }

    // Blocks until the child ends and only then reads both files, so the captured text is
    // complete. A start failure and a death by signal both give exit -1.
    static Outcome Wait(const Started& started) {
        Outcome outcome;
        if (started.pid > 0) {
            int status = 0;
            waitpid(started.pid, &status, 0);
            outcome.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        outcome.out = ReadFile(started.out_file);
        outcome.err = ReadFile(started.err_file);
        return outcome;
    }

    // Builds the arguments for the fixture period, giving the start in dd/mm/yyyy and the end in
    // YYYY-MM-DD so both date forms are parsed. Arguments in more are appended, so an option
    // repeated there comes after the default value.
    std::vector<std::string> March(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--server", database_,    "--from", "01/03/2017",
                                         "--to",     "2017-03-31", "--dir",  target_};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // The lines of a text.
    static std::vector<std::string> Lines(const std::string& text) {
        // Splits on '\n' without keeping it. A final '\n' adds no empty line: "a\nb\n" and "a\nb"
        // both give {"a","b"}, and empty text gives no lines. A '\r' stays part of its line.
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            // On the last piece end is npos, so end - start wraps to a huge count. substr clamps
            // that to the rest of the text.
            lines.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }

    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // folder_ must stay declared first. Members are initialised in declaration order, and the
    // three paths below call folder_.File.
    testsupport::TempFolder folder_;
    const std::string database_ = folder_.File("kordan.db");
    // target_ is never created by the fixture. Several tests check it is still absent to show that
    // a failing run wrote nothing.
    const std::string target_ = folder_.File("out");
    const std::string home_ = folder_.File("home");
};

// Help goes to standard output with nothing on standard error. Each listed part must appear
// somewhere in it.
TEST_F(VeloraExport, HelpAndVersion) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(help.err.empty()) << help.err;
    for (const std::string part :
         {"Usage: velora-export [OPTIONS]", "--settings FILE", "--server TEXT", "--user NAME", "--from DATE",
          "--to DATE", "--invoice TEXT", "--salesman TEXT", "--dir FOLDER", "--separator TEXT",
          "--all-products", "--demo", "--version", "VELORA_PASSWORD",
          "Exit status: 0 both files written; 1 failure; 2 bad options; 3 no data"}) {
        EXPECT_TRUE(Contains(help.out, part)) << part;
    }
    // The help text offers no password option, and BadOptionsAreUsageErrors shows that --password
    // is rejected.
    EXPECT_FALSE(Contains(help.out, "--password"));
    // The file it reads without --settings: the per-user one, as the build
    // tree has no settings file beside the program.
    EXPECT_TRUE(Contains(help.out, "(default: " + home_ + "/config/velora-exporter/velora-exporter.ini)"))
        << help.out;

    // The version output must match exactly, including the final line end.
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out, "velora-export 0.1.0\n");
}

TEST_F(VeloraExport, BadOptionsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Every case must exit with 2, print nothing on standard output, and end its error with the
    // same hint line. The two March cases repeat a date option, and each expected message names
    // the value given last.
    const std::vector<Case> cases = {
        {{"--bogus"}, "velora-export: The following argument was not expected: --bogus\n"},
        {{"--password", "x"}, "velora-export: The following arguments were not expected: x --password\n"},
        {March({"--from", "31/02/2017"}),
         "velora-export: --from: '31/02/2017' is not a valid date (use dd/mm/yyyy or YYYY-MM-DD)\n"},
        {March({"--to", "2017-3-1"}),
         "velora-export: --to: '2017-3-1' is not a valid date (use dd/mm/yyyy or YYYY-MM-DD)\n"},
        {{"--demo", "--server", database_}, "velora-export: --demo and --server cannot be used together\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exit, 2) << c.message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.message + "Run 'velora-export --help' for the options.\n");
    }
    EXPECT_FALSE(fs::exists(target_));
}

TEST_F(VeloraExport, ExportsBothFilesAndPrintsTheirPaths) {
    // On success standard output has exactly three lines: the sales file path, the product master
    // path, and "Finish".
    const Outcome outcome = Run(March({"--salesman", "S01"}));
    ASSERT_EQ(outcome.exit, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 3u) << outcome.out;
    // The sales file name carries the period in YYYY-MM-DD form even though --from was given as
    // dd/mm/yyyy. What follows the period is checked only through the .csv ending.
    const std::string sales_prefix = target_ + "/KORDAN-PENJUALAN-2017-03-01 to 2017-03-31-";
    EXPECT_EQ(lines[0].substr(0, sales_prefix.size()), sales_prefix);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), ".csv");
    // 15 is the length of "/KORDAN-MASTER-": one slash plus fourteen characters.
    EXPECT_EQ(lines[1].substr(0, target_.size() + 15), target_ + "/KORDAN-MASTER-");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 4), ".xls");
    EXPECT_EQ(lines[2], "Finish");
    EXPECT_EQ(ReadFile(lines[0]), testsupport::kHeader + testsupport::kLine1 + testsupport::kLine2);
    EXPECT_TRUE(fs::is_regular_file(lines[1]));
    // Not a terminal: progress as plain lines.
    EXPECT_TRUE(Contains(outcome.err, "sales file: 0% (0/2)\n")) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "sales file: 100% (2/2)\n")) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "product master: 100% (10/10)\n")) << outcome.err;
    EXPECT_FALSE(Contains(outcome.err, "\r"));

    // Only the products sold, unless --all-products.
    const readback::ReadBack sold(lines[1]);
    // Without --all-products the sheet has one row fewer than with it. In the run with
    // --all-products, row 10 holds P003 in column B.
    EXPECT_EQ(sold.Sheet(0, "nrows"), "9");
    // Clears the first run's files so the second run writes into an empty folder.
    fs::remove_all(target_);
    const Outcome all = Run(March({"--salesman", "S01", "--all-products"}));
    ASSERT_EQ(all.exit, 0) << all.err;
    const readback::ReadBack every(Lines(all.out)[1]);
    EXPECT_EQ(every.Sheet(0, "nrows"), "10");
    EXPECT_EQ(every.Cell(0, "B10", "value"), "P003");
}

TEST_F(VeloraExport, AnEmptyPeriodSaysTidakAdaDataAndWritesNothing) {
    // Each case must exit with 3, print "Tidak ada data", and leave target_ uncreated. The
    // quote-bearing invoice and salesman filters count as literal text that matches nothing. The
    // last case gives no period, so the default period applies.
    const std::vector<std::vector<std::string>> cases = {
        {"--server", database_, "--from", "01/01/2030", "--to", "31/01/2030", "--dir", target_},
        March({"--invoice", "x' OR '1'='1"}),
        March({"--salesman", "S01' OR 'a'='a"}),
        {"--server", database_, "--dir", target_},  // today: nothing in the fixture
    };
    for (const auto& args : cases) {
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exit, 3) << outcome.err;
        EXPECT_EQ(outcome.out, "Tidak ada data\n");
        EXPECT_FALSE(fs::exists(target_));
    }
}

// 21 is the length of "DISTID;DISTNAME;TIPE;". With an empty separator the same fields run
// together: 6+8+4 gives 18 characters.
TEST_F(VeloraExport, SeparatorOptionIncludingTheEmptyOne) {
    const Outcome semicolon = Run(March({"--salesman", "S01", "--separator", ";"}));
    ASSERT_EQ(semicolon.exit, 0) << semicolon.err;
    EXPECT_EQ(ReadFile(Lines(semicolon.out)[0]).substr(0, 21), "DISTID;DISTNAME;TIPE;");
    fs::remove_all(target_);
    const Outcome empty = Run(March({"--salesman", "S01", "--separator", ""}));
    ASSERT_EQ(empty.exit, 0) << empty.err;
    EXPECT_EQ(ReadFile(Lines(empty.out)[0]).substr(0, 18), "DISTIDDISTNAMETIPE");
}

TEST_F(VeloraExport, ReadsTheSettingsFileAndLetsOptionsOverrideIt) {
    const std::string settings = folder_.File("velora-exporter.ini");
    const std::string from_settings = folder_.File("from-settings");
    // The file uses CRLF line ends and leaves lblpassw empty. The first run takes the output
    // folder and the ';' separator from it.
    testsupport::WriteFile(settings, "[general]\r\nlblserver=" + database_ +
                                         "\r\nlbluser=USERQTL0\r\nlblpassw=\r\n"
                                         "lbldirektori=" +
                                         from_settings + "\r\nlblseparate=;\r\n");
    const std::vector<std::string> period = {"--settings", settings,     "--from",     "2017-03-01",
                                             "--to",       "2017-03-31", "--salesman", "S01"};
    const Outcome outcome = Run(period);
    ASSERT_EQ(outcome.exit, 0) << outcome.err;
    const std::string sales = Lines(outcome.out)[0];
    EXPECT_EQ(sales.substr(0, from_settings.size() + 1), from_settings + "/");
    EXPECT_EQ(ReadFile(sales).substr(0, 16), "DISTID;DISTNAME;");

    std::vector<std::string> overridden = period;
    // --dir and --separator override the file. With '|' the sales file equals the same expected
    // text as a run with no --separator at all.
    overridden.insert(overridden.end(), {"--dir", target_, "--separator", "|"});
    const Outcome second = Run(overridden);
    ASSERT_EQ(second.exit, 0) << second.err;
    EXPECT_EQ(Lines(second.out)[0].substr(0, target_.size() + 1), target_ + "/");
    EXPECT_EQ(ReadFile(Lines(second.out)[0]),
              testsupport::kHeader + testsupport::kLine1 + testsupport::kLine2);

    // Without --settings the window's per-user file is the one read.
    fs::create_directories(home_ + "/config/velora-exporter");
    fs::copy_file(settings, home_ + "/config/velora-exporter/velora-exporter.ini");
    // Dropping the first two arguments removes --settings and its path. The program then reads the
    // per-user file under XDG_CONFIG_HOME, which is a copy of the same settings.
    const Outcome per_user = Run(std::vector<std::string>(period.begin() + 2, period.end()));
    ASSERT_EQ(per_user.exit, 0) << per_user.err;
    EXPECT_EQ(Lines(per_user.out)[0].substr(0, from_settings.size() + 1), from_settings + "/");

    // A missing file named by --settings is a run failure (1), not a usage error (2), and the
    // message names the file.
    const Outcome missing = Run({"--settings", folder_.File("nope.ini")});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err, "velora-export: settings file not found: " + folder_.File("nope.ini") + "\n");
}

TEST_F(VeloraExport, ConnectionFailuresAndMissingPasswordsAreClearErrors) {
    // Only the program-name prefix of the error is fixed here.
    const Outcome bad_file = Run(March({"--server", "sqlite:" + folder_.File("missing.db")}));
    EXPECT_EQ(bad_file.exit, 1);
    EXPECT_EQ(bad_file.out, "");
    EXPECT_EQ(bad_file.err.substr(0, 15), "velora-export: ");

    const std::string oracle = "localhost:1521:dbqtl";
    // No password option exists, VELORA_PASSWORD is stripped and there is no terminal. The error
    // names the user and the server text.
    const Outcome no_password =
        Run({"--server", oracle, "--user", "USERQTL0", "--from", "01/03/2017", "--to", "31/03/2017"});
    EXPECT_EQ(no_password.exit, 1);
    EXPECT_EQ(no_password.err,
              "velora-export: no password for USERQTL0 at " + oracle +
                  ": store it in the settings file, set VELORA_PASSWORD, or run on a terminal\n");

    // Here the password comes from the environment, so the program gets as far as connecting. The
    // failure must mention the database kind and never echo the password value.
    const Outcome with_password =
        Run({"--server", oracle, "--from", "01/03/2017"}, {{"VELORA_PASSWORD", "secret"}});
    EXPECT_EQ(with_password.exit, 1);
    EXPECT_TRUE(Contains(with_password.err, "Oracle")) << with_password.err;
    EXPECT_FALSE(Contains(with_password.err, "secret"));
    EXPECT_FALSE(fs::exists(target_));
}

// The first demo run creates its database under XDG_DATA_HOME and says so on standard error. The
// second run reuses it and prints no "Creating" line.
TEST_F(VeloraExport, DemoMakesItsDatabaseOnceAndExportsAMonth) {
    const std::vector<std::string> args = {"--demo",     "--from", "01/03/2017", "--to",
                                           "31/03/2017", "--dir",  target_};
    const Outcome first = Run(args);
    ASSERT_EQ(first.exit, 0) << first.err;
    const std::string demo = home_ + "/data/velora-exporter/kordan-demo.db";
    EXPECT_TRUE(Contains(first.err, "Creating the demo database " + demo + "\n")) << first.err;
    EXPECT_TRUE(fs::is_regular_file(demo));
    const std::vector<std::string> lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Finish");
    const std::string sales = ReadFile(lines[0]);
    EXPECT_EQ(sales.substr(0, 14), "DISTID|DISTNAM");
    EXPECT_GT(std::count(sales.begin(), sales.end(), '\n'), 100);

    const Outcome second = Run(args);
    EXPECT_EQ(second.exit, 0) << second.err;
    EXPECT_FALSE(Contains(second.err, "Creating"));
}

TEST_F(VeloraExport, WhatTheExportWouldRefuseIsAUsageErrorBeforeAnythingIsRead) {
    // A period outside the allowed year range, and a separator with a line break, are both refused
    // with exit 2 before any database is opened, so target_ stays absent.
    const std::string years =
        "velora-export: The period must lie between the years 1950 and 2049: the queries carry two-digit "
        "years\n";
    const std::string separator =
        "velora-export: The separator must not contain a line break (LF or CR) or a NUL character\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {March({"--to", "2050-01-01"}), years},
        {March({"--from", "31/12/1949"}), years},
        {March({"--separator", "a\nb"}), separator},
        {March({"--separator", "\r"}), separator},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exit, 2) << c.message;
        EXPECT_EQ(outcome.err, c.message + "Run 'velora-export --help' for the options.\n");
    }
    EXPECT_FALSE(fs::exists(target_));
}

TEST_F(VeloraExport, IncompleteServerTextsAreSaidSoWithoutAskingForAPassword) {
    // The empty text, the prefix without a path, and host:port without a service all exit with 1.
    // No password is available here, yet the message is about the incomplete server text, so that
    // check runs before the password is needed.
    for (const std::string server : {"", "sqlite:", "localhost:1521"}) {
        const Outcome outcome = Run({"--server", server, "--from", "01/03/2017", "--dir", target_});
        EXPECT_EQ(outcome.exit, 1);
        EXPECT_EQ(outcome.err, "velora-export: the server text \"" + server +
                                   "\" is incomplete: give host:port:service for Oracle, or sqlite:PATH\n");
    }
}

TEST_F(VeloraExport, RawBytesOfABadDateAreEscapedForTheTerminal) {
    // The bad date carries an escape byte, a bell byte and a byte that is not valid UTF-8. The
    // error shows them as upper-case \xNN escapes and keeps the printable characters, so no raw
    // escape byte reaches standard error.
    const Outcome outcome = Run(March({"--from", "01/\x1b]0;owned\x07/2017\xff"}));
    EXPECT_EQ(outcome.exit, 2);
    EXPECT_TRUE(Contains(outcome.err, "'01/\\x1B]0;owned\\x07/2017\\xFF' is not a valid date"))
        << outcome.err;
    EXPECT_FALSE(Contains(outcome.err, "\x1b"));
}

TEST_F(VeloraExport, StoredPasswordsThatCannotBeUsedAreExplained) {
    const std::string config = home_ + "/config/velora-exporter";
    const std::string key = config + "/key";
    const std::string settings = folder_.File("velora-exporter.ini");
    // A password protected for another user (another key folder).
    const std::string foreign =
        velora::SecretProtector({folder_.File("other-user"), std::string("0123456789abcdef")}).Protect("x");
    testsupport::WriteFile(
        settings, "[general]\nlblserver=localhost:1521:dbqtl\nlbluser=USERQTL0\nlblpassw=" + foreign + "\n");
    const std::vector<std::string> args = {"--settings", settings, "--from", "01/03/2017", "--dir", target_};

    // No key folder exists yet. The stored value cannot be opened, so the run stops with exit 1
    // and advises entering the password again.
    const Outcome unreadable = Run(args);
    EXPECT_EQ(unreadable.exit, 1);
    EXPECT_EQ(unreadable.err, "velora-export: The password stored in " + settings +
                                  " cannot be read on this machine or by this user; it must be entered again"
                                  " (or set VELORA_PASSWORD)\n");

    fs::create_directories(config);
    // A 32-byte key that others may read. The run gets the key-file message instead of the
    // unreadable-password one, with the exact rm command to run.
    testsupport::WriteFile(key, std::string(32, 'k'));
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const Outcome shared_key = Run(args);
    EXPECT_EQ(shared_key.exit, 1);
    EXPECT_EQ(shared_key.err, "velora-export: The key file " + key +
                                  " can be read by other users and is not trusted; remove it (rm " + key +
                                  ") and enter the password again (or set VELORA_PASSWORD)\n");
}

TEST_F(VeloraExport, SettingsWithoutTheGeneralSectionAreExplained) {
    const std::string settings = folder_.File("velora-exporter.ini");
    // The key sits outside any section, so it is ignored with a warning and the run still
    // succeeds. The sales file then uses '|' rather than the file's ';'.
    testsupport::WriteFile(settings, "lblseparate=;\n");
    const Outcome outcome = Run(March({"--settings", settings, "--salesman", "S01"}));
    ASSERT_EQ(outcome.exit, 0) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "velora-export: The settings file " + settings +
                                          " has no [general] section, so its values are not used"))
        << outcome.err;
    EXPECT_EQ(ReadFile(Lines(outcome.out)[0]).substr(0, 7), "DISTID|");
}

TEST_F(VeloraExport, FirstDemoRunsStartedTogetherAllSucceed) {
    // Three first demo runs race to create the same database. Each gets its own output folder and
    // output-file tag.
    constexpr int kRuns = 3;
    std::vector<Started> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(Start(
            {"--demo", "--from", "01/03/2017", "--to", "02/03/2017", "--dir", target_ + std::to_string(i)},
            {}, std::to_string(i)));
    }
    // Waits in start order. All three are already running by then.
    for (const Started& run : runs) {
        const Outcome outcome = Wait(run);
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
        EXPECT_EQ(Lines(outcome.out).back(), "Finish");
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(home_ + "/data/velora-exporter"))
        left.push_back(entry.path().filename().string());
    // Exactly one entry is left, so the racing creations leave no temporary or partial file beside
    // the database.
    EXPECT_EQ(left, std::vector<std::string>{"kordan-demo.db"});
}

}  // namespace
