#pragma once

namespace velora::cli {

// Exit statuses of velora-export.
inline constexpr int kExitDone = 0;    // both files written
inline constexpr int kExitFailed = 1;  // any failure; the message is on standard error
inline constexpr int kExitUsage = 2;   // bad options
inline constexpr int kExitNoData = 3;  // "Tidak ada data": nothing in the period, nothing written
inline constexpr int kExitInterrupted = 130;

// The headless exporter: reads the settings, applies the options, connects,
// previews and exports as the window does. Results on standard output,
// progress and errors on standard error.
int RunExporter(int argc, char** argv);

}  // namespace velora::cli
