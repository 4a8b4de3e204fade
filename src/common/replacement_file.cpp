/*
 * Writes new contents under a unique hidden temporary name beside the target and renames it over
 * the target, through the platform layer's NewFile and file helpers. The constructor claims a name
 * from a process-wide counter, and Write, WriteAt and SetMode go through the file it opened.
 * Commit syncs, checks that the name still holds that file, closes, renames and syncs the folder;
 * the destructor deletes the temporary file unless the rename has happened.
 * RemoveAbandonedTemporaryFiles parses the same name pattern to delete leftovers of ended
 * processes on this host.
 */
#include "common/replacement_file.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "platform/file_system.h"
#include "platform/places.h"
#include "platform/process.h"

namespace velora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".part";
constexpr unsigned kMaxAttempts = 1000;

// Shared by every ReplacementFile in the process, and atomic because objects may be made on
// different threads, so two objects do not draw the same attempt number.
std::atomic<unsigned> g_next_attempt{0};

// The machine's name as a part of a file name.
std::string HostName() {
    // "/" is replaced so that a host name cannot add a folder level to the temporary path; an
    // empty name becomes "localhost".
    std::string name = platform::HostName();
    if (name.empty()) return "localhost";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

fs::path FolderOf(const fs::path& target) {
    // A bare file name has an empty parent, so "." stands for the current folder.
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

bool ParseNumber(std::string_view text, long* value) {
    if (text.empty()) return false;
    // The whole text must be consumed, so "12x" fails; from_chars also accepts a leading minus.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// ".<target>.<host>-<pid>-<n>.part" -> target and pid when the host is ours.
bool ParseTemporaryName(std::string_view name, const std::string& host, std::string_view* target, long* pid) {
    // Parsed from the right, as the target name may hold dots and dashes. With host "h",
    // ".a-b.h-42-7.part" strips to "a-b.h-42-7", takes 7 as the attempt, 42 as the pid, then
    // removes ".h" to leave "a-b".
    if (!name.starts_with('.') || !name.ends_with(kSuffix)) return false;
    std::string_view rest = name.substr(1, name.size() - 1 - kSuffix.size());
    const auto last_dash = rest.rfind('-');
    long attempt = 0;
    if (last_dash == std::string_view::npos || !ParseNumber(rest.substr(last_dash + 1), &attempt))
        return false;
    rest = rest.substr(0, last_dash);
    const auto pid_dash = rest.rfind('-');
    if (pid_dash == std::string_view::npos || !ParseNumber(rest.substr(pid_dash + 1), pid) || *pid <= 0)
        return false;
    rest = rest.substr(0, pid_dash);
    const std::string host_part = "." + host;
    // A rest of just ".<host>" would leave an empty target and is refused.
    if (!rest.ends_with(host_part) || rest.size() == host_part.size()) return false;
    *target = rest.substr(0, rest.size() - host_part.size());
    return true;
}

}  // namespace

ReplacementFileError::ReplacementFileError(Step step, int error)
    : ReplacementFileError(step, error, std::strerror(error)) {}

ReplacementFileError::ReplacementFileError(Step step, int error, const std::string& reason)
    : std::runtime_error(reason), step_(step), error_(error) {}

ReplacementFileError::ReplacementFileError(Step step, const platform::FileError& error)
    : ReplacementFileError(step, error.code, error.text) {}

fs::path TemporaryPathFor(const fs::path& target, unsigned n) {
    // Begun with an append: g++ 12 wrongly warns (-Wrestrict) on "." + a temporary string.
    std::string name = ".";
    // With target "dir/app.ini", host "h", process 42 and n 3 this gives
    // "dir/.app.ini.h-42-3.part".
    name += platform::Utf8FromPath(target.filename()) + "." + HostName() + "-" +
            std::to_string(platform::ProcessId()) + "-" + std::to_string(n) + std::string(kSuffix);
    return FolderOf(target) / platform::PathFromUtf8(name);
}

ReplacementFile::ReplacementFile(fs::path target, platform::NewFileReaders readers)
    : target_(std::move(target)) {
    // Each try takes the next counter value; only a name that already exists leads to another try,
    // up to kMaxAttempts retries, so a name held by another object or an earlier run is passed
    // over.
    for (unsigned tries = 0;; ++tries) {
        temporary_ = TemporaryPathFor(target_, g_next_attempt++);
        platform::FileError error;
        file_ = platform::NewFile::Create(temporary_, &error, readers);
        if (file_) return;
        if (!error.exists || tries >= kMaxAttempts) {
            temporary_.clear();
            throw ReplacementFileError(ReplacementFileError::Step::kCreate, error);
        }
    }
}

ReplacementFile::~ReplacementFile() {
    // Removal is skipped once Commit has renamed the file, even if the folder sync after it threw.
    file_.reset();
    if (!committed_ && !temporary_.empty()) platform::RemoveFile(temporary_);
}

void ReplacementFile::Write(std::string_view bytes) {
    platform::FileError error;
    // Once Commit has moved file_ out, later calls fail with EBADF instead of touching the renamed
    // file.
    if (!file_) throw ReplacementFileError(ReplacementFileError::Step::kWrite, EBADF);
    if (!file_->Write(bytes, &error)) throw ReplacementFileError(ReplacementFileError::Step::kWrite, error);
}

void ReplacementFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    platform::FileError error;
    if (!file_) throw ReplacementFileError(ReplacementFileError::Step::kWrite, EBADF);
    if (!file_->WriteAt(offset, bytes, &error))
        throw ReplacementFileError(ReplacementFileError::Step::kWrite, error);
}

void ReplacementFile::SetMode(unsigned mode) {
    platform::FileError error;
    if (!file_) throw ReplacementFileError(ReplacementFileError::Step::kWrite, EBADF);
    if (!file_->SetPermissions(mode, &error))
        throw ReplacementFileError(ReplacementFileError::Step::kWrite, error);
}

void ReplacementFile::Commit() {
    platform::FileError error;
    if (!file_) throw ReplacementFileError(ReplacementFileError::Step::kWrite, EBADF);
    if (!file_->FlushToDisk(&error)) throw ReplacementFileError(ReplacementFileError::Step::kWrite, error);
    // Checked after the sync and before close, while the open file still identifies what was
    // written.
    if (!file_->IsNamedBy(temporary_)) {
        // Only the name is renamed; whatever replaced our file stays out of
        // the target's place.
        throw ReplacementFileError(
            ReplacementFileError::Step::kCreate, EEXIST,
            "The temporary file " + platform::Utf8FromPath(temporary_) + " was replaced by another");
    }
    // file_ is emptied first, so after a failed close or rename later calls report EBADF; the
    // local pointer frees the file on every exit.
    const std::unique_ptr<platform::NewFile> file = std::move(file_);
    if (!file->Close(&error)) throw ReplacementFileError(ReplacementFileError::Step::kWrite, error);
    // On a failed rename committed_ stays false, and the destructor removes the temporary file.
    if (!platform::MoveReplacing(temporary_, target_, &error))
        throw ReplacementFileError(ReplacementFileError::Step::kCreate, error);
    committed_ = true;
    if (!platform::SyncFolder(FolderOf(target_), &error))
        throw ReplacementFileError(ReplacementFileError::Step::kWrite, error);
}

int RemoveAbandonedTemporaryFiles(const fs::path& folder,
                                  const std::function<bool(std::string_view target_name)>& ours) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    const std::string host = HostName();
    int removed = 0;
    // An error opening the folder or advancing the listing ends the loop, returning the count so
    // far.
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
        const fs::directory_entry& entry = *listing;
        const std::string name = platform::Utf8FromPath(entry.path().filename());
        std::string_view target;
        long pid = 0;
        // `ours` sees only the target-name part, letting each caller restrict cleanup to its own
        // files.
        if (!ParseTemporaryName(name, host, &target, &pid) || !ours(target)) continue;
        // The process id comes from the file name; files of processes still running stay.
        if (!platform::ProcessHasEnded(pid)) continue;
        if (platform::RemoveFile(entry.path())) ++removed;
    }
    return removed;
}

}  // namespace velora
