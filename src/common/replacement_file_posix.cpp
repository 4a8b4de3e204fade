/*
 * Implements ReplacementFile on POSIX descriptors. The constructor creates a hidden temporary
 * beside the target with O_EXCL and O_NOFOLLOW, and writes go through that descriptor. Commit
 * fsyncs, checks by device and inode that the temporary name still holds the file, closes, renames
 * over the target and fsyncs the folder. The destructor closes an open descriptor and unlinks the
 * temporary file unless the rename succeeded; RemoveAbandonedTemporaryFiles walks a folder with
 * readdir, parses the same name pattern and unlinks files whose process no longer exists.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "common/replacement_file.h"

namespace velora {
namespace {

constexpr std::string_view kSuffix = ".part";
constexpr unsigned kMaxAttempts = 1000;

std::atomic<unsigned> g_next_attempt{0};

std::string HostName() {
    char name[256] = {};
    // One byte is held back so the buffer stays terminated if gethostname truncates; failure or an
    // empty name gives "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    for (char* c = name; *c != '\0'; ++c) {
        if (*c == '/') *c = '_';
    }
    return name;
}

// write may accept fewer bytes than asked, so the loop resumes where it stopped and retries on
// EINTR; on other errors errno is left for the caller to report.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A folder that cannot be opened or synced by this file system (EINVAL) is
// as durable as it gets; other failures are real.
void SyncFolder(const std::filesystem::path& folder) {
    // A folder that cannot be opened is skipped; only fsync errors other than EINVAL and ENOTSUP
    // throw.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const int result = ::fsync(fd);
    // errno is saved first because close may overwrite it.
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL && error != ENOTSUP)
        throw ReplacementFileError(ReplacementFileError::Step::kWrite, error);
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

bool ParseNumber(std::string_view text, long* value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// ".<target>.<host>-<pid>-<n>.part" -> target and pid when the host is ours.
bool ParseTemporaryName(std::string_view name, const std::string& host, std::string_view* target, long* pid) {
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
    if (!rest.ends_with(host_part) || rest.size() == host_part.size()) return false;
    *target = rest.substr(0, rest.size() - host_part.size());
    return true;
}

// lstat does not follow links, so a symbolic link placed at the name does not match; equal device
// and inode mean the same file.
bool NameHoldsFile(const std::filesystem::path& name, int fd) {
    struct stat by_name {};
    struct stat by_fd {};
    return ::lstat(name.c_str(), &by_name) == 0 && ::fstat(fd, &by_fd) == 0 &&
           by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

// Signal 0 only probes for the process; EPERM (running, but owned by another user) is not ESRCH,
// so its files stay.
bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

ReplacementFileError::ReplacementFileError(Step step, int error)
    : ReplacementFileError(step, error, std::strerror(error)) {}

ReplacementFileError::ReplacementFileError(Step step, int error, const std::string& reason)
    : std::runtime_error(reason), step_(step), error_(error) {}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target, unsigned n) {
    // With target "dir/app.ini", host "h", pid 42 and n 3 this gives "dir/.app.ini.h-42-3.part".
    const std::string name = "." + target.filename().string() + "." + HostName() + "-" +
                             std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(n) +
                             std::string(kSuffix);
    return FolderOf(target) / name;
}

ReplacementFile::ReplacementFile(std::filesystem::path target) : target_(std::move(target)) {
    for (unsigned tries = 0;; ++tries) {
        temporary_ = TemporaryPathFor(target_, g_next_attempt++);
        // O_EXCL fails with EEXIST when anything, even a dangling link, has the name; O_NOFOLLOW
        // refuses a final link; 0666 is narrowed by the umask.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        // Any error other than EEXIST, or too many tries, ends the loop; errno is saved before the
        // path is cleared.
        if (errno != EEXIST || tries >= kMaxAttempts) {
            const int error = errno;
            temporary_.clear();
            throw ReplacementFileError(ReplacementFileError::Step::kCreate, error);
        }
    }
}

ReplacementFile::~ReplacementFile() {
    // After Commit fd_ is -1, so the descriptor is not closed twice.
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacementFile::Write(std::string_view bytes) {
    // WriteAll leaves errno as the failing write set it, and that becomes the error code.
    if (fd_ < 0 || !WriteAll(fd_, bytes))
        throw ReplacementFileError(ReplacementFileError::Step::kWrite, errno);
}

void ReplacementFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    // pwrite leaves the file offset alone, so later Write calls still append; short writes advance
    // offset and continue, and EINTR retries.
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ReplacementFileError(ReplacementFileError::Step::kWrite, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

void ReplacementFile::SetMode(unsigned mode) {
    // Applied through the descriptor, so the mode lands on the file written rather than on
    // whatever the name points to.
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0)
        throw ReplacementFileError(ReplacementFileError::Step::kWrite, errno);
}

void ReplacementFile::Commit() {
    // Data reaches the disk before the rename, so the target is not made to name a file whose
    // contents are still unwritten.
    if (::fsync(fd_) != 0) throw ReplacementFileError(ReplacementFileError::Step::kWrite, errno);
    if (!NameHoldsFile(temporary_, fd_)) {
        // Only the name is renamed; whatever replaced our file stays out of
        // the target's place.
        throw ReplacementFileError(ReplacementFileError::Step::kCreate, EEXIST,
                                   "The temporary file " + temporary_.string() + " was replaced by another");
    }
    const int fd = fd_;
    // fd_ is cleared before close so that, whether close succeeds or fails, neither the destructor
    // nor a later call uses the descriptor again.
    fd_ = -1;
    if (::close(fd) != 0) throw ReplacementFileError(ReplacementFileError::Step::kWrite, errno);
    // rename replaces an existing target in one step; on failure committed_ stays false and the
    // destructor unlinks the temporary file.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw ReplacementFileError(ReplacementFileError::Step::kCreate, errno);
    // Set before the folder sync, so a sync failure does not make the destructor unlink the path.
    committed_ = true;
    SyncFolder(FolderOf(target_));
}

int RemoveAbandonedTemporaryFiles(const std::filesystem::path& folder,
                                  const std::function<bool(std::string_view target_name)>& ours) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return 0;
    const std::string host = HostName();
    int removed = 0;
    // The "." and ".." entries fail the name parse and are skipped.
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view target;
        long pid = 0;
        if (!ParseTemporaryName(entry->d_name, host, &target, &pid) || !ours(target)) continue;
        if (!ProcessIsGone(pid)) continue;
        // unlinkat works relative to the open listing, so the entry is removed from the folder
        // being read even if the folder's path changes meanwhile.
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

}  // namespace velora
