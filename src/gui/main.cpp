// velora-exporter: the operator's window.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/demo_database.h"
#include "gui/application_title.h"
#include "gui/main_window.h"
#include "gui/program_options.h"
#include "gui/window_dialogs.h"

#ifndef VELORA_VERSION
#define VELORA_VERSION "0.0.0"
#endif

namespace {

using velora::gui::TfrmExport_KORDAN_VELORA;
using velora::gui::TStartOptions;

// How long the window is given to lay out and paint before its picture is
// taken.
constexpr int kSettleMs = 300;

template <typename T>
T* Control(TfrmExport_KORDAN_VELORA& window, const char* name) {
    return window.findChild<T*>(QLatin1String(name));
}

void Click(TfrmExport_KORDAN_VELORA& window, const char* name) {
    QPushButton* button = Control<QPushButton>(window, name);
    if (button != nullptr && button->isEnabled()) button->click();
}

// Saves the window's picture and ends the program: 0 when the picture is
// saved and the preview (when asked for) is open, 1 otherwise.
void SaveScreenshotAndQuit(TfrmExport_KORDAN_VELORA& window, const TStartOptions& options) {
    int status = 0;
    if (!window.grab().save(options.screenshot, "PNG")) {
        std::fprintf(stderr, "velora-exporter: cannot save %s\n", options.screenshot.toUtf8().constData());
        status = 1;
    } else {
        std::printf("%s\n", options.screenshot.toUtf8().constData());
    }
    if (options.preview && !window.Run().PreviewQuery().Active()) {
        std::fprintf(stderr, "velora-exporter: the preview did not open\n");
        status = 1;
    }
    // Ends the loop without a close request: the settings stay as they were.
    QCoreApplication::exit(status);
}

void RunStartActions(TfrmExport_KORDAN_VELORA& window, const TStartOptions& options,
                     const std::filesystem::path& demo_database) {
    if (!options.screenshot.isEmpty()) {
        // An unattended run opens no other window.
        if (auto* timer = window.findChild<QTimer*>(QStringLiteral("timerCekRelease"))) timer->stop();
    }
    if (options.from) Control<QDateEdit>(window, "lbltgl1")->setDate(*options.from);
    if (options.to) Control<QDateEdit>(window, "lbltgl2")->setDate(*options.to);
    if (options.demo) {
        QLineEdit* server = Control<QLineEdit>(window, "lblserver");
        std::string database = demo_database.string();
        if (!options.screenshot.isEmpty()) {
            // A picture shows no folder of the machine that took it: the run
            // works in the demo database's folder and names the file alone.
            std::error_code ignored;
            std::filesystem::current_path(demo_database.parent_path(), ignored);
            if (!ignored) database = demo_database.filename().string();
        }
        server->setText(QString::fromStdString("sqlite:" + database));
        server->setCursorPosition(0);
        Click(window, "btnConnect");
    }
    if (options.preview) Click(window, "btnPreview");
    if (!options.screenshot.isEmpty())
        QTimer::singleShot(kSettleMs, &window,
                           [&window, options] { SaveScreenshotAndQuit(window, options); });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application title: the caption of the error box and of plain
    // messages (Qt's application name, not its display name, which would be
    // appended to the window's caption).
    QCoreApplication::setApplicationName(velora::gui::ApplicationTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(VELORA_VERSION));

    int exit_code = 0;
    const std::optional<TStartOptions> options = velora::gui::ParseStartOptions(app.arguments(), &exit_code);
    if (!options) return exit_code;

    velora::gui::TMainWindowServices services;
    std::filesystem::path demo_database;
    if (options->demo) {
        try {
            demo_database = velora::cli::DemoDatabasePath();
            velora::cli::EnsureDemoDatabase(demo_database, [](const std::string& message) {
                std::fprintf(stderr, "%s\n", message.c_str());
            });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velora-exporter: %s\n", e.what());
            return 1;
        }
        services.settings_file = demo_database.parent_path() / "velora-exporter-demo.ini";
    }
    if (!options->screenshot.isEmpty()) services.dialogs = std::make_shared<velora::gui::TConsoleDialogs>();

    TfrmExport_KORDAN_VELORA window(services);
    // The program's version in the title bar, for the operator's support calls.
    window.setWindowTitle(window.windowTitle() + QStringLiteral(" (" VELORA_VERSION ")"));
    window.show();
    QTimer::singleShot(0, &window, [&window, &options, &demo_database] {
        RunStartActions(window, *options, demo_database);
    });
    return app.exec();
}
