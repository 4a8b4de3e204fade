/*
 * Runs the release check behind the "Cek Release" button. Check clears a leftover update file,
 * then DownloadRelease asks the release address with HEAD, compares the announced size with the
 * running program's size and fetches the build with GET into a file beside the program.
 * InstallNewBuild verifies the publisher signature and copies the program's permissions before
 * handing the replacement to a script that runs after this program ends. Log lines, stamped by the
 * clock, and the progress bar go to the window port, with socket events driving the bar through
 * SockStatus. The returned outcome tells the caller whether to stay open, exit or let the install
 * go on.
 */
#include "update/release_check.h"

#include <cmath>
#include <system_error>

#include "platform/file_system.h"
#include "platform/process.h"
#include "update/batch_script.h"
#include "update/content_length.h"
#include "update/download_file.h"
#include "update/release_settings.h"
#include "update/self_replace_batch.h"
#include "update/shell_script.h"
#include "update/size_text.h"
#include "update/update_error.h"
#include "update/whole_file.h"

namespace velora::update {
namespace {

namespace fs = std::filesystem;

// symlink_status makes a dangling link count as present; a status that cannot be read counts as
// absent.
bool PathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Keeps "Cek Release" disabled while a download runs, whatever its outcome.
class CheckButtonDisabled {
public:
    // Disabling here and enabling in the destructor re-enables the button on every exit from
    // DownloadRelease, thrown errors included.
    explicit CheckButtonDisabled(ReleaseWindowPort& window) : window_(window) {
        window_.SetCheckEnabled(false);
    }
    ~CheckButtonDisabled() { window_.SetCheckEnabled(true); }
    CheckButtonDisabled(const CheckButtonDisabled&) = delete;
    CheckButtonDisabled& operator=(const CheckButtonDisabled&) = delete;

private:
    ReleaseWindowPort& window_;
};

// A caption of " => Size : " and 2048 give " => Size : 2048 bytes, " followed by SizeToText's
// wording.
std::string SizeLine(std::string_view caption, std::int64_t size) {
    return std::string(caption) + std::to_string(size) + " bytes, " + SizeToText(size);
}

}  // namespace

ReleaseCheckSetup ReleaseCheckSetup::ForRunningProgram() {
    return ReleaseCheckSetup{.program_path = platform::ProgramPath(),
                             .old_instance_pid = platform::ProcessId(),
                             .publisher_key = PublisherPublicKey::FromRaw(PublisherPublicKeyBytes()),
                             .publisher_label = std::string(kPublisherLabel),
                             .http = HttpLimits{}};
}

TReleaseCheck::TReleaseCheck(ReleaseCheckSetup setup, ReleaseWindowPort& window, const LogClock& clock,
                             CommandStarter& starter, std::function<void()> end_program)
    : setup_(std::move(setup)),
      window_(window),
      clock_(clock),
      starter_(starter),
      end_program_(std::move(end_program)) {
    // The update file sits beside the program with its extension replaced: "/opt/app/velora" gives
    // "/opt/app/velora.new", and "Velora.exe" gives "Velora.new".
    new_file_name_ = setup_.program_path;
    new_file_name_.replace_extension(".new");
}

void TReleaseCheck::AddLog(std::string_view message) { window_.AppendLogLine(StampedLine(clock_, message)); }

CheckOutcome TReleaseCheck::Check(const std::string& url) {
    // An empty URL, or one of only spaces and tabs, counts as missing.
    if (url.find_first_not_of(" \t") == std::string::npos) {
        // Nothing to ask: say why instead of failing on an empty request.
        const std::string missing = MissingReleaseAddressLine();
        AddLog(missing.empty() ? kNoReleaseAddress : missing);
        window_.AppendLogLine("Auto Exit");
        return CheckOutcome::kAutoExit;
    }
    // A leftover that cannot be removed stops the check without exiting, so the operator can
    // delete it by hand.
    if (!DeleteLeftover()) {
        AddLog("gagal, file update sudah ada gagal dihapus, hapus manual " + new_file_name_.string());
        return CheckOutcome::kStayOpen;
    }
    if (DownloadRelease(url)) {
        window_.AppendLogLine("Cek Release Done....");
        // A download reported as done that left no file keeps the window open instead of
        // installing.
        return PathExists(new_file_name_) ? InstallNewBuild() : CheckOutcome::kStayOpen;
    }
    window_.AppendLogLine("Auto Exit");
    return CheckOutcome::kAutoExit;
}

bool TReleaseCheck::DeleteLeftover() const {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(new_file_name_, error);
    if (!fs::exists(status)) return true;
    // Only a file (or a link) is ours to delete; a folder of that name stays.
    if (!fs::is_directory(status)) fs::remove(new_file_name_, error);
    return !PathExists(new_file_name_);
}

bool TReleaseCheck::DownloadRelease(const std::string& url) {
    CheckButtonDisabled disabled(window_);
    old_size_ = GetFileSize64(setup_.program_path);
    // This throw is outside the try below, so it leaves Check for its caller, while the button is
    // still re-enabled.
    if (old_size_ <= 0) throw ReleaseError("File exe lama gagal getsize => " + setup_.program_path.string());
    window_.SetProgress(0);
    try {
        return Download(url);
    } catch (const std::exception& error) {
        AddLog(std::string(" => ERROR, ") + error.what());
        return false;
    }
}

bool TReleaseCheck::Download(const std::string& url) {
    HttpClient client(setup_.http);
    client.SetSocketStatusHandler(
        [this](SocketReason reason, const std::string& value) { SockStatus(reason, value); });
    client.SetUserAgent(std::string(kReleaseUserAgent));

    AddLog(" => HEAD " + url);
    const HttpAnswer head = client.Send("HEAD", url);
    if (!head.received) {
        AddLog(" => HTTPMethod HEAD failed");
        return false;
    }
    if (head.status != 200) {
        AddLog(" => " + std::to_string(head.status) + " - " + head.reason);
        return false;
    }
    // The status is judged first, so a transfer error after a non-200 status line is logged as
    // that status rather than thrown.
    if (!head.error.empty()) throw ReleaseError(head.error);
    // An unreadable value sets new_size_ to 0, which skips the size comparison and the progress
    // updates.
    if (const std::optional<std::int32_t> length = AnnouncedLength(head.headers)) {
        new_size_ = *length;
        AddLog(SizeLine(" => New Size  : ", new_size_));
        AddLog(SizeLine(" => Old Size  : ", old_size_));
    }
    if (new_size_ > 0) {
        // Equal sizes mean the release was already fetched: an old 4194304 bytes and an announced
        // 4194304 end the check without a GET.
        if (new_size_ == old_size_) {
            AddLog(" => Ukuran file sama, sudah pernah didownload");
            return false;
        }
        AddLog(" => New release update found....... downloading....");
    }

    AddLog(" => GET " + url);
    // The temporary file exists before the request; any return or throw before Commit removes it,
    // so only a complete 200 answer reaches the .new name.
    DownloadFile download(new_file_name_);
    const HttpAnswer get =
        client.Send("GET", url, [&download](std::string_view bytes) { download.Write(bytes); });
    if (!get.received || get.status != 200) return false;
    if (!get.error.empty()) throw ReleaseError(get.error);
    AddLog(SizeLine(" => Size : ", get.body_size));
    download.Commit();
    if (!PathExists(new_file_name_)) {
        AddLog("saved file not found,, something wrong " + new_file_name_.string());
        return false;
    }
    AddLog(" => " + new_file_name_.string() + " success download");
    return true;
}

void TReleaseCheck::SockStatus(SocketReason reason, const std::string& value) {
    // Progress is drawn only when a size was announced and no close is requested.
    if (new_size_ == 0 || close_requested_) return;
    if (reason == SocketReason::kConnect) {
        received_ = 0;
        return;
    }
    // Header bytes count too, so the total can pass new_size_; with new_size_ 2000000 and 1000400
    // bytes read the percent is 50.02, rounded to 50, and anything over 100 is clamped.
    received_ += ParseInt32OrZero(value);
    const double percent =
        std::nearbyint(static_cast<double>(received_) / static_cast<double>(new_size_) * 100.0);
    window_.SetProgress(percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent));
}

CheckOutcome TReleaseCheck::InstallNewBuild() {
    // Any result other than kValid deletes the download, and the log says whether the removal
    // worked.
    const SignatureCheck check = VerifyBuildSignature(new_file_name_, setup_.publisher_key);
    if (check != SignatureCheck::kValid) {
        std::error_code error;
        fs::remove(new_file_name_, error);
        AddLog(" => " + new_file_name_.string() + " signature check failed (" +
               std::string(SignatureCheckText(check)) +
               (PathExists(new_file_name_) ? "), file could not be deleted" : "), file deleted"));
        return CheckOutcome::kStayOpen;
    }

    // The download was saved private; the build runs with the program's permissions.
    std::error_code error;
    // Copies the running program's permission bits onto the build; a failure in either step is
    // thrown as ReleaseError.
    const fs::perms permissions = fs::status(setup_.program_path, error).permissions();
    if (!error) fs::permissions(new_file_name_, permissions, error);
    if (error)
        throw ReleaseError("Cannot set permissions of \"" + new_file_name_.string() + "\". " +
                           error.message());

#ifdef _WIN32
    return StartBatchReplacement();
#else
    const fs::path folder = setup_.program_path.parent_path();
    const fs::path script = folder / "SelfDelete.sh";
    // The script gets both paths, the old process id and its start time; it is written with mode
    // 0700 and started detached in the program's folder, and end_program_ is called so this
    // process can end while the script replaces it.
    const std::string text =
        SelfReplaceShellScript(ShellReplacement{.program = setup_.program_path,
                                                .new_build = new_file_name_,
                                                .script = script,
                                                .old_pid = setup_.old_instance_pid,
                                                .old_start_time = ProcessStartTime(setup_.old_instance_pid)},
                               setup_.publisher_label);
    window_.SetScriptText(text);
    WriteFileAtomically(script, text, 0700);
    starter_.Start({"/bin/sh", script.string()}, folder);
    if (end_program_) end_program_();
    return CheckOutcome::kInstalling;
#endif
}

CheckOutcome TReleaseCheck::StartBatchReplacement() {
    // The paths reach the batch code as UTF-8 bytes; a non-empty refusal is logged and keeps the
    // program running.
    const std::u8string program_text = setup_.program_path.u8string();
    const std::u8string new_build_text = new_file_name_.u8string();
    const std::string program(program_text.begin(), program_text.end());
    const std::string new_build(new_build_text.begin(), new_build_text.end());
    if (const std::string refusal = SelfReplaceBatchRefusal(program, new_build); !refusal.empty()) {
        AddLog(refusal);
        return CheckOutcome::kStayOpen;
    }
    const std::string text = SelfReplaceBatch(setup_.publisher_label, program, new_build);
    window_.SetScriptText(text);
    const fs::path folder = setup_.program_path.parent_path();
    WriteSelfDeleteBatch(folder, text);
    // Started by its bare name in the program's folder: the folder's path,
    // whatever it holds, never passes through cmd's own command line.
    const std::u8string interpreter = platform::CommandInterpreter().u8string();
    starter_.Start({std::string(interpreter.begin(), interpreter.end()), "/c", "SelfDelete.bat"}, folder);
    if (end_program_) end_program_();
    return CheckOutcome::kInstalling;
}

}  // namespace velora::update
