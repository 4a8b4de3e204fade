#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "update/build_signature.h"
#include "update/command_starter.h"
#include "update/http_client.h"
#include "update/log_clock.h"

namespace velora::update {

// What the release check needs from its window. All calls come on the
// thread that runs the check.
class ReleaseWindowPort {
public:
    virtual ~ReleaseWindowPort() = default;
    // Appends one whole line to the log.
    virtual void AppendLogLine(const std::string& line) = 0;
    // Moves the progress bar (0 to 100). A window running the check on its
    // own thread repaints and takes input here.
    virtual void SetProgress(int percent) = 0;
    // Enables or disables the "Cek Release" button.
    virtual void SetCheckEnabled(bool enabled) = 0;
    // The replacement script as it is written.
    virtual void SetScriptText(const std::string& text) = 0;
};

// The program the check compares and replaces, the publisher it trusts, and
// the network bounds.
struct ReleaseCheckSetup {
    std::filesystem::path program_path;  // the running program's file (absolute)
    long old_instance_pid = 0;           // the process the replacement ends
    PublisherPublicKey publisher_key;
    std::string publisher_label;
    HttpLimits http;

    // The running program (/proc/self/exe, this process), the deployment's
    // publisher key and label, the default bounds.
    static ReleaseCheckSetup ForRunningProgram();
};

// How a check ended, for the window.
enum class CheckOutcome {
    kStayOpen,    // a leftover ".new" could not be deleted, or a signature failed
    kAutoExit,    // nothing to install or a failure logged: close in 2 seconds
    kInstalling,  // the replacement script runs and the program is ending
};

// The release check and download, and the hand-over to the replacement
// script. Runs on one thread; the window drives it and shows what it
// reports through ReleaseWindowPort.
class TReleaseCheck {
public:
    TReleaseCheck(ReleaseCheckSetup setup, ReleaseWindowPort& window, const LogClock& clock,
                  CommandStarter& starter, std::function<void()> end_program);

    // One full check of `url` ("Cek Release"). ReleaseError when the running
    // program's size cannot be read ("File exe lama gagal getsize => " and
    // its path) or the replacement script cannot be written or started; the
    // window shows it in the standard error box and stays open.
    CheckOutcome Check(const std::string& url);

    // The network part: true when a new build was saved as NewFileName().
    // Raises only the size error above; every other failure is logged.
    bool DownloadRelease(const std::string& url);

    // The HTTP client's socket status: moves the progress bar while a size
    // is known and no close was requested.
    void SockStatus(SocketReason reason, const std::string& value);

    // Appends "[" + long time + "] " + message to the log.
    void AddLog(std::string_view message);

    // "Tutup" was pressed: the progress bar stops following the download.
    void RequestClose() { close_requested_ = true; }

    // The download target: the program's folder and its file name with the
    // extension ".new".
    const std::filesystem::path& NewFileName() const { return new_file_name_; }
    std::int64_t OldSize() const { return old_size_; }
    std::int64_t NewSize() const { return new_size_; }
    std::int64_t Received() const { return received_; }
    bool CloseRequested() const { return close_requested_; }

private:
    bool DeleteLeftover() const;
    bool Download(const std::string& url);
    CheckOutcome InstallNewBuild();
    // Windows: writes SelfDelete.bat beside the program and starts it with
    // cmd, or refuses (logged) a program path the script cannot carry.
    CheckOutcome StartBatchReplacement();

    ReleaseCheckSetup setup_;
    ReleaseWindowPort& window_;
    const LogClock& clock_;
    CommandStarter& starter_;
    std::function<void()> end_program_;

    std::filesystem::path new_file_name_;
    std::int64_t old_size_ = 0;
    std::int64_t new_size_ = 0;
    std::int64_t received_ = 0;
    bool close_requested_ = false;
};

}  // namespace velora::update
