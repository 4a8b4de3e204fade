/*
 * Turns the program's command line into TStartOptions. ParseStartOptions registers help, version
 * and five own options on a QCommandLineParser, then returns early, with no options, on a parse
 * error, on help, on version or on a stray positional argument. Only after those checks does it
 * read the flags, the screenshot file and the two dates. The caller tells a request to stop apart
 * from an error by `exit_code`: 0 after help or version, 2 after anything printed as an error.
 */
#include "gui/program_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace velora::gui {
namespace {

// Succeeds without touching `date` when the option is absent. Otherwise it tries the day-first
// form with slashes, then the year-first form with dashes, and takes the first that gives a valid
// date. On failure it writes into `error` a line naming the option's first name and the rejected
// text.
bool ReadDate(const QCommandLineParser& parser, const QCommandLineOption& option, std::optional<QDate>* date,
              QString* error) {
    if (!parser.isSet(option)) return true;
    const QString text = parser.value(option);
    for (const QString& form : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate parsed = QDate::fromString(text, form);
        if (parsed.isValid()) {
            *date = parsed;
            return true;
        }
    }
    *error = QStringLiteral("--%1: '%2' is not a date (dd/mm/yyyy or YYYY-MM-DD)")
                 .arg(option.names().constFirst(), text);
    // The output date is left as it was, so the caller must treat the whole result as failed.
    return false;
}

}  // namespace

std::optional<TStartOptions> ParseStartOptions(const QStringList& arguments, int* exit_code) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The KORDAN to VELORA export window. Without options it starts as the operator knows it;\n"
        "the options below are for trying it out and for unattended pictures of the window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Connect to the embedded demo database (made on first use; "
                                                 "its settings are kept apart from the real ones)."));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("First day of the period."),
                                  QStringLiteral("dd/mm/yyyy"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Last day of the period."),
                                QStringLiteral("dd/mm/yyyy"));
    const QCommandLineOption preview(QStringLiteral("preview"),
                                     QStringLiteral("Press Preview once connected."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a PNG picture of the window to FILE, then end "
                                                       "without saving the settings."),
                                        QStringLiteral("FILE"));
    parser.addOptions({demo, from, to, preview, screenshot});

    *exit_code = 0;
    // Fails on an unknown option or an option that lacks its value.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "velora-exporter: %s\n", parser.errorText().toUtf8().constData());
        *exit_code = 2;
        return std::nullopt;
    }
    // Help is checked before version and before the positional check, and goes to standard output.
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        std::printf("velora-exporter %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return std::nullopt;
    }
    // The program takes no positional arguments; only the first extra one is named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "velora-exporter: unexpected argument '%s'\n",
                     parser.positionalArguments().constFirst().toUtf8().constData());
        *exit_code = 2;
        return std::nullopt;
    }
    TStartOptions options;
    options.demo = parser.isSet(demo);
    options.preview = parser.isSet(preview);
    // An unset option gives an empty QString here, so an empty screenshot means no picture is
    // wanted.
    options.screenshot = parser.value(screenshot);
    QString error;
    // Short-circuit order: if --from fails, --to is not read, so `error` holds only the first
    // failure.
    if (!ReadDate(parser, from, &options.from, &error) || !ReadDate(parser, to, &options.to, &error)) {
        std::fprintf(stderr, "velora-exporter: %s\n", error.toUtf8().constData());
        *exit_code = 2;
        return std::nullopt;
    }
    return options;
}

}  // namespace velora::gui
