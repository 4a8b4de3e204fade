/*
 * The command-line front end of the export. It parses options, layers them over the window's
 * settings file, resolves the password and runs the export through TExportRun, printing progress
 * and errors on stderr and the written paths on stdout. RunExporter converts the arguments to
 * UTF-8, parses them, installs the interrupt handler and calls Run, mapping every exception to an
 * exit status. Interrupts are checked between steps, inside the progress callback and for each
 * workbook detail row, and an interrupted run names the files it finished.
 */
#include "cli/exporter.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/abort.h"
#include "app/export_checks.h"
#include "app/export_error.h"
#include "app/export_run.h"
#include "app/settings.h"
#include "cli/cli_date.h"
#include "cli/demo_database.h"
#include "cli/password_prompt.h"
#include "cli/progress_printer.h"
#include "cli/terminal_text.h"
#include "common/settings_location.h"
#include "db/driver.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process.h"

#ifndef VELORA_VERSION
// Used when the build does not define the version.
#define VELORA_VERSION "0.0.0"
#endif

namespace velora::cli {
namespace {

// Looked up only when a password is needed; it wins over a password stored in the settings file.
constexpr const char* kPasswordVariable = "VELORA_PASSWORD";

// The first Ctrl-C stops the run cleanly (no partial file stays); a second
// one ends the program at once. A signal also ends a wait in a system call (a
// stalled server), so the flag is seen at once.
bool InterruptRequested() { return platform::InterruptRequested(); }

// Thrown between steps and from the progress callback, and caught on its own in RunExporter to
// give the interrupted exit status.
class Interrupted : public std::exception {
public:
    const char* what() const noexcept override { return "interrupted"; }
};

void StopIfInterrupted() {
    if (InterruptRequested()) throw Interrupted();
}

// The texts as given on the command line. The has_ flags record which were given, because an empty
// text such as --separator "" is a real choice and must still override the settings.
struct Options {
    std::string settings_file;
    std::string server;
    std::string user;
    std::string from;
    std::string to;
    std::string invoice;
    std::string salesman;
    std::string dir;
    std::string separator;
    // Inverted into request.sold_products_only.
    bool all_products = false;
    bool demo = false;
    // Which of the texts were given (an empty text can be a choice).
    bool has_settings = false, has_server = false, has_user = false, has_invoice = false,
         has_salesman = false, has_dir = false, has_separator = false;
};

constexpr const char* kDescription =
    "Exports one period of KORDAN sales as the window does, without a display: connects to the\n"
    "KORDAN database, runs the sales query for the period and writes the sales file\n"
    "KORDAN-PENJUALAN-<period>.csv and the product master workbook KORDAN-MASTER-<date>-<time>.xls\n"
    "into the target folder.\n\n"
    "Settings come from the window's settings file; options override them for this run only\n"
    "(the file is never written).";

constexpr const char* kFooter =
    "Password: from the settings file, or the environment variable VELORA_PASSWORD (which wins),\n"
    "or asked for on the terminal without echo. It is never an option. The embedded database\n"
    "(server sqlite:PATH or a path ending in .db or .sqlite) needs none.\n\n"
    "Output: the paths of the files written and \"Finish\" on standard output; \"Tidak ada data\"\n"
    "when the period has no invoice lines; progress (a bar on a terminal, plain lines otherwise)\n"
    "and errors on standard error.\n\n"
    "Exit status: 0 both files written; 1 failure; 2 bad options; 3 no data in the period\n"
    "(nothing written); 130 interrupted (no partial file is left; the files completed are named).\n\n"
    "Example: velora-export --demo --from 01/03/2017 --to 31/03/2017 --dir /tmp/velora";

// Fills `options` from the command line; returns an exit status when the
// run ends here (help, version, bad options).
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    CLI::App app(kDescription, "velora-export");
    app.set_version_flag("--version", std::string("velora-export ") + VELORA_VERSION);
    app.footer(kFooter);
    app.get_formatter()->column_width(28);

    // The window's settings file, found by the rule both programs share.
    const std::string settings_help =
        "settings file to read (default: " + platform::Utf8FromPath(SettingsFileLocation()) + ")";
    // The option pointers are kept so that each option's count can be read after parsing.
    auto* settings = app.add_option("--settings", options.settings_file, settings_help)->type_name("FILE");
    auto* server = app.add_option("--server", options.server,
                                  "database: host:port:service (Oracle), or sqlite:PATH / a .db file")
                       ->type_name("TEXT");
    auto* user = app.add_option("--user", options.user, "database user")->type_name("NAME");
    app.add_option("--from", options.from,
                   "first day of the period, dd/mm/yyyy or YYYY-MM-DD (default today)")
        ->type_name("DATE");
    app.add_option("--to", options.to, "last day of the period, dd/mm/yyyy or YYYY-MM-DD (default today)")
        ->type_name("DATE");
    auto* invoice = app.add_option("--invoice", options.invoice,
                                   "only invoice numbers ending in TEXT (a % in it matches anything)")
                        ->type_name("TEXT");
    auto* salesman =
        app.add_option("--salesman", options.salesman, "only this salesman code")->type_name("TEXT");
    auto* dir = app.add_option("--dir", options.dir, "target folder, made when missing")->type_name("FOLDER");
    auto* separator = app.add_option("--separator", options.separator,
                                     "separator of the sales file's values (default |; may be empty)")
                          ->type_name("TEXT");
    app.add_flag("--all-products", options.all_products,
                 "product master with every product, not only those sold in the period");
    app.add_flag("--demo", options.demo,
                 "use the embedded demo database (made on first use in the user's data folder)");

    // As with most tools, an option given twice takes its last value.
    for (CLI::Option* option : app.get_options()) {
        // Only options that take a value get this policy; flags expect none and keep their
        // default.
        if (option->get_expected_max() > 0) option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitDone;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return kExitDone;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "velora-export: %s\nRun 'velora-export --help' for the options.\n",
                     TerminalSafe(e.what()).c_str());
        return kExitUsage;
    }
    // Read after parsing, so an option given with an empty value still counts as given.
    options.has_settings = settings->count() > 0;
    options.has_server = server->count() > 0;
    options.has_user = user->count() > 0;
    options.has_invoice = invoice->count() > 0;
    options.has_salesman = salesman->count() > 0;
    options.has_dir = dir->count() > 0;
    options.has_separator = separator->count() > 0;
    // --demo sets the server itself, so an explicit --server would conflict with it.
    if (options.demo && options.has_server) {
        std::fprintf(stderr,
                     "velora-export: --demo and --server cannot be used together\n"
                     "Run 'velora-export --help' for the options.\n");
        return kExitUsage;
    }
    return std::nullopt;
}

// Errors caused by option values: RunExporter reports them with the help hint and the usage exit
// status, apart from other failures.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

vdb::DateTime DateOption(const char* name, const std::string& text) {
    // An option left out means today, so a run without --from and --to exports today alone.
    if (text.empty()) return Today();
    try {
        return ParseCliDate(text);
    } catch (const std::invalid_argument& e) {
        // The option's name is prefixed, e.g. "--from: '31/02/2017' is not a valid date (...)".
        throw UsageError(std::string(name) + ": " + e.what());
    }
}

void Warn(const std::string& message) {
    // Messages may carry texts from files, the database or the user, so they are made
    // terminal-safe before printing.
    std::fprintf(stderr, "velora-export: %s\n", TerminalSafe(message).c_str());
}

Settings ReadSettings(const Options& options, SettingsLoadNotes& notes) {
    const std::filesystem::path path =
        options.has_settings ? platform::PathFromUtf8(options.settings_file) : SettingsFileLocation();
    // Only an explicitly given settings file must exist; the default location is passed to
    // LoadSettings as it is.
    if (options.has_settings && !std::filesystem::is_regular_file(path))
        throw std::runtime_error("settings file not found: " + platform::Utf8FromPath(path));
    Settings settings = LoadSettings(path, SecretProtector(), DefaultSettings(), &notes);
    // Only the section note is printed here; the password note is kept for ResolvePassword, which
    // matters only when a password is actually needed.
    if (!notes.section.empty()) Warn(notes.section);
    return settings;
}

// The server text must name a database before a password is asked for.
vdb::ServerKind CheckServer(const std::string& server) {
    std::string path;
    const vdb::ServerKind kind = vdb::ClassifyServer(server, &path);
    if (kind == vdb::ServerKind::kInvalid) {
        throw std::runtime_error("the server text \"" + server +
                                 "\" is incomplete: give host:port:service for Oracle, or sqlite:PATH");
    }
    return kind;
}

std::string ResolvePassword(const Settings& settings, const SettingsLoadNotes& notes,
                            const std::string& server, const std::string& user) {
    // The order is: the embedded database needs no password; then the environment variable, then
    // the settings file, then a prompt. CheckServer refuses an incomplete server text before any
    // prompt.
    if (CheckServer(server) == vdb::ServerKind::kSqlite) return "";
    if (std::optional<std::string> env = platform::EnvironmentVariable(kPasswordVariable)) return *env;
    if (!settings.password.empty()) return settings.password;
    // A stored password that cannot be read fails with its reason when input is not a terminal; on
    // a terminal the reason is printed and the prompt follows.
    if (!notes.password.empty()) {
        if (!platform::IsConsole(platform::ConsoleStream::kInput))
            throw std::runtime_error(notes.password + " (or set VELORA_PASSWORD)");
        Warn(notes.password);
    }
    if (auto typed = PromptPassword("Password for " + user + " at " + server + ": ")) return *typed;
    // Reached when the prompt yields nothing.
    throw std::runtime_error("no password for " + user + " at " + server +
                             ": store it in the settings file, set VELORA_PASSWORD, or run on a terminal");
}

// Refusals of the export's core that the options can cause, found before
// anything is read from the database.
void CheckRequest(const TExportRequest& request) {
    // The export core's refusals are turned into usage errors, because the options caused them.
    try {
        CheckPeriodYears(request.filter);
        CheckSeparator(request.separator);
    } catch (const EExportError& e) {
        throw UsageError(e.what());
    }
}

// What an interrupted run leaves: the files it completed.
std::string InterruptedText(const std::vector<std::string>& written) {
    // A single written file is the sales file, since it is reported first, so only the product
    // master is missing.
    if (written.empty()) return "interrupted; no file was written and no partial file was left";
    std::string text = "interrupted; written: " + written.front();
    for (std::size_t i = 1; i < written.size(); ++i) text += ", " + written[i];
    if (written.size() == 1)
        text += "; the product master workbook was not written (no partial file was left)";
    return text;
}

int Run(const Options& options, std::vector<std::string>& written) {
    // Bad dates are usage errors, found before anything is read or made.
    const vdb::DateTime start_date = DateOption("--from", options.from);
    const vdb::DateTime end_date = DateOption("--to", options.to);
    SettingsLoadNotes notes;
    const Settings settings = ReadSettings(options, notes);

    // Not const, because --demo replaces it below.
    std::string server = options.has_server ? options.server : settings.server;
    const std::string user = options.has_user ? options.user : settings.user;
    ProgressPrinter progress(stderr, platform::IsConsole(platform::ConsoleStream::kError));
    TExportRequest request;
    request.filter.start_date = start_date;
    request.filter.end_date = end_date;
    // The invoice and salesman filters come only from options, never from the settings.
    request.filter.invoice = options.has_invoice ? options.invoice : "";
    request.filter.salesman = options.has_salesman ? options.salesman : "";
    request.folder = options.has_dir ? options.dir : settings.direktori;
    request.separator = options.has_separator ? options.separator : settings.separate;
    request.sold_products_only = !options.all_products;
    request.keep_preview_open = false;  // no grid shows it
    // Checked before the demo database is made or any connection is opened.
    CheckRequest(request);

    if (options.demo) {
        if (!vdb::HasEmbeddedDatabase()) {
            throw std::runtime_error("--demo: " + std::string(vdb::kNoEmbeddedDatabase));
        }
        const std::filesystem::path demo = DemoDatabasePath();
        // Its return value does not matter: either way the database at that path is used. The
        // announcement goes to stderr.
        EnsureDemoDatabase(
            demo, [&](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
        // The sqlite: form makes ResolvePassword skip the password.
        server = "sqlite:" + demo.string();
    }
    const std::string password = ResolvePassword(settings, notes, server, user);

    TExportRunEvents events;
    bool sales_file_done = false;
    // The progress bar is finished first so the message does not share its line; stdout is flushed
    // so the lines appear in order with stderr.
    events.info = [&](const std::string& message) {
        progress.Finish();
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
    };
    events.progress = [&](std::int64_t position, std::int64_t max) {
        // The progress callback also serves as an interrupt check; Interrupted thrown here unwinds
        // out of the export.
        StopIfInterrupted();
        progress.Update(position, max);
    };
    events.file_written = [&](const std::string& path) {
        written.push_back(path);
        progress.Finish();
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        // The first file written is the sales file; after it the progress phase switches to the
        // product master.
        if (!sales_file_done) {
            sales_file_done = true;
            progress.Phase("product master");
        }
    };
    TExportRun run(events);
    // Checked for each detail row of the workbook, so Ctrl-C stops a big sheet without waiting for
    // its end.
    run.MasterExporter().AfterDetailRow = [](TDataset2Excel&, const xls::IXLSRange&, std::int64_t) {
        if (InterruptRequested()) Abort();
    };

    // A signal ends a wait on a stalled server at once (vdb::Cancelled).
    run.Connection().SetCancelCheck([] { return InterruptRequested(); });
    run.Connect(server, user, password);
    StopIfInterrupted();
    // A period with no invoice lines ends with the no-data status before any file is written.
    if (run.Preview(request.filter) < 1) return kExitNoData;
    StopIfInterrupted();
    progress.Phase("sales file");
    run.Export(request);
    return kExitDone;
}

}  // namespace

int RunExporter(int argc, char** argv) {
    // Set before any output, so every later message is printed as UTF-8.
    platform::UseUtf8Console();
    // Every text from here on is UTF-8, paths included.
    std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    // The pointers point into `arguments`, which stays alive for the whole parse.
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    Options options;
    if (const std::optional<int> status =
            ParseOptions(static_cast<int>(pointers.size()), pointers.data(), options))
        return *status;
    // Installed only after the options are accepted; help, version and usage errors return before
    // it.
    platform::CatchInterrupts();
    std::vector<std::string> written;
    // UsageError and Interrupted are caught before std::exception, because both derive from it.
    try {
        return Run(options, written);
    } catch (const UsageError& e) {
        Warn(e.what());
        std::fputs("Run 'velora-export --help' for the options.\n", stderr);
        return kExitUsage;
    } catch (const Interrupted&) {
        Warn(InterruptedText(written));
        return kExitInterrupted;
    } catch (const std::exception& e) {
        // Any other failure that comes while an interrupt is pending, such as a cancelled database
        // wait, is reported as an interruption.
        if (InterruptRequested()) {
            Warn(InterruptedText(written));
            return kExitInterrupted;
        }
        Warn(e.what());
        return kExitFailed;
    }
}

}  // namespace velora::cli
