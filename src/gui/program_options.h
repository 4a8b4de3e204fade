#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace velora::gui {

// What velora-exporter is asked to do on start besides showing its window.
// Without options it only shows the window, as the operator knows it.
struct TStartOptions {
    // Use the embedded demo database (made on first use in the user's data
    // folder) and connect to it; the window's settings then live beside the
    // demo database, so the operator's own settings stay as they are.
    bool demo = false;
    // The period to put into the date entries.
    std::optional<QDate> from;
    std::optional<QDate> to;
    // Press "Preview" once connected.
    bool preview = false;
    // Save a picture of the window to this file (PNG) once the above is done,
    // then end without saving the settings. Messages go to standard error.
    QString screenshot;
};

// Reads the command line (arguments()[0] is the program). Returns nothing
// after printing help or version (`exit_code` 0) or an error (`exit_code`
// 2) on standard output or error.
std::optional<TStartOptions> ParseStartOptions(const QStringList& arguments, int* exit_code);

}  // namespace velora::gui
