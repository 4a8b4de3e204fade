/*
 * Implements the platform file layer with POSIX calls. NewFile wraps a descriptor that Create
 * opens with O_CREAT, O_EXCL and O_NOFOLLOW, so it writes only a file that this call itself
 * created. The free functions read, rename, sync, probe and create paths. Each failing call
 * records errno through Failed into an optional FileError, whose exists and missing flags separate
 * a name clash or an absent path from other errors. A NewFile is written with Write or WriteAt,
 * can be checked with IsNamedBy, is flushed with FlushToDisk and is then closed, either by Close
 * or by the destructor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/file_system.h"

namespace velora::platform {
namespace {

// Fills error only when one is given, and always returns false, so callers can write `ok ||
// Failed(error, errno)` and return that value directly. ENOTDIR counts as missing along with
// ENOENT: a path whose parent component is not a folder names nothing.
bool Failed(FileError* error, int code) {
    if (error != nullptr) {
        error->code = code;
        error->text = std::strerror(code);
        error->exists = code == EEXIST;
        error->missing = code == ENOENT || code == ENOTDIR;
    }
    return false;
}

// handle_ is an intptr_t so that the same field can hold a Windows HANDLE; here it is narrowed
// back to the descriptor that open returned.
int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// On POSIX the native path form is a byte string, so UTF-8 text passes through unconverted.
std::filesystem::path PathFromUtf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::unique_ptr<NewFile> NewFile::Create(const std::filesystem::path& path, FileError* error,
                                         NewFileReaders readers) {
    // Either mode is further reduced by the process umask; for example, 0666 with umask 022 yields
    // 0644.
    const mode_t mode = readers == NewFileReaders::kOwnerOnly ? 0600 : 0666;
    // O_EXCL makes the call fail with EEXIST, which sets error->exists, when the name is taken.
    // O_NOFOLLOW refuses a symbolic link as the last component, so an existing file or link is
    // never opened or truncated.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        Failed(error, errno);
        return nullptr;
    }
    return std::unique_ptr<NewFile>(new NewFile(fd));
}

NewFile::~NewFile() {
    if (open_) ::close(Descriptor(handle_));
}

void NewFile::TakePermissionsOf(const std::filesystem::path& existing) {
    struct stat status {};
    // The mask keeps the permission bits plus setuid, setgid and sticky. If stat or fchmod fails,
    // the result is ignored and the file keeps its mode from Create.
    if (::stat(existing.c_str(), &status) == 0) ::fchmod(Descriptor(handle_), status.st_mode & 07777);
}

bool NewFile::SetPermissions(unsigned mode, FileError* error) {
    return ::fchmod(Descriptor(handle_), static_cast<mode_t>(mode)) == 0 || Failed(error, errno);
}

bool NewFile::Write(std::string_view bytes, FileError* error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop resumes from done; EINTR retries
        // the same range.
        const ssize_t n = ::write(Descriptor(handle_), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failed(error, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool NewFile::WriteAt(std::uint64_t offset, std::string_view bytes, FileError* error) {
    while (!bytes.empty()) {
        // pwrite leaves the descriptor's offset alone, so later Write calls still append. A
        // partial write advances both the view and the offset.
        const ssize_t n =
            ::pwrite(Descriptor(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failed(error, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool NewFile::IsNamedBy(const std::filesystem::path& path) const {
    struct stat by_name {};
    struct stat by_handle {};
    // lstat examines a symbolic link at path as itself rather than its target. A match on both
    // device and inode means the name still refers to the file this object created.
    return ::lstat(path.c_str(), &by_name) == 0 && ::fstat(Descriptor(handle_), &by_handle) == 0 &&
           by_name.st_dev == by_handle.st_dev && by_name.st_ino == by_handle.st_ino;
}

bool NewFile::FlushToDisk(FileError* error) {
    return ::fsync(Descriptor(handle_)) == 0 || Failed(error, errno);
}

bool NewFile::Close(FileError* error) {
    if (!open_) return true;
    open_ = false;
    // open_ is cleared before close, so the destructor never closes the descriptor again, even
    // when close reports an error.
    return ::close(Descriptor(handle_)) == 0 || Failed(error, errno);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, FileError* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Failed(error, errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        // Reads 8 KiB at a time until read returns 0 at end of file. An empty file gives an empty
        // string, not nullopt.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            Failed(error, errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

bool MoveReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                   FileError* error) {
    // rename replaces an existing target in one step within a file system; across file systems it
    // fails with EXDEV.
    return ::rename(source.c_str(), target.c_str()) == 0 || Failed(error, errno);
}

bool SyncFolder(const std::filesystem::path& folder, FileError* error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened counts as success: nothing is synced and error is left
    // untouched.
    if (fd < 0) return true;
    const int result = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    const int code = errno;
    ::close(fd);
    // EINVAL, ENOTSUP: this file system cannot sync a folder; as durable as it gets.
    return result == 0 || code == EINVAL || code == ENOTSUP || Failed(error, code);
}

bool CanCreateFileIn(const std::filesystem::path& folder) {
    // The process id in the name keeps two processes probing the same folder apart. A leftover
    // probe with this name makes O_EXCL fail, and the result reads as false.
    const std::filesystem::path probe =
        folder / (".velora-exporter-write-test-" + std::to_string(::getpid()) + ".tmp");
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool RemoveFile(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

bool CreateFolders(const std::filesystem::path& folder, FileError* error) {
    std::error_code code;
    // create_directories also succeeds when the folder already exists; only a real failure sets
    // code.
    std::filesystem::create_directories(folder, code);
    return !code || Failed(error, code.value());
}

std::filesystem::path ProgramPath() {
    std::error_code code;
    // This relies on the Linux /proc link. Where the link is absent or unreadable, the result is
    // an empty path.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::filesystem::path() : path;
}

long ProcessId() { return static_cast<long>(::getpid()); }

}  // namespace velora::platform
