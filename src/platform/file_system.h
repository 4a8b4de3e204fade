#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velora::platform {

// The operating system's account of a failed file operation.
struct FileError {
    int code = 0;          // errno on POSIX, GetLastError() on Windows
    std::string text;      // the system's own words, e.g. "Permission denied"
    bool exists = false;   // the name was taken (exclusive create)
    bool missing = false;  // the file or a folder above it is not there
};

// Paths cross this layer as UTF-8 text; on Windows a path is wide, so folders
// with spaces and non-ASCII letters work whatever the ANSI code page is.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

// Who may read a new file: as the process's defaults allow, or its owner
// only (POSIX mode 0600 from the start; Windows files take their folder's
// rights either way).
enum class NewFileReaders { kDefault, kOwnerOnly };

// A file this process created for writing. Closed, never removed, when it
// goes; the caller removes an unfinished file.
class NewFile {
public:
    // Creates `path`, which must not exist yet: an existing file or link of
    // that name is never opened or followed (FileError::exists tells so).
    static std::unique_ptr<NewFile> Create(const std::filesystem::path& path, FileError* error,
                                           NewFileReaders readers = NewFileReaders::kDefault);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Gives the file the access rights of `existing` (POSIX permission bits;
    // Windows files take their folder's rights anyway). Quietly does nothing
    // when `existing` is not there.
    void TakePermissionsOf(const std::filesystem::path& existing);
    // Gives the file these POSIX permission bits (nothing to do on Windows,
    // where files take their folder's rights).
    bool SetPermissions(unsigned mode, FileError* error);
    // Writes all of `bytes` after what was written so far.
    bool Write(std::string_view bytes, FileError* error);
    // Writes `bytes` over the file at `offset` from its start; later Writes
    // still append.
    bool WriteAt(std::uint64_t offset, std::string_view bytes, FileError* error);
    // True when `path` names this very file (not a file or link put there
    // in its place), checked without following a link.
    bool IsNamedBy(const std::filesystem::path& path) const;
    // Makes what was written durable on the disk.
    bool FlushToDisk(FileError* error);
    // Closes the file; a late write error shows here.
    bool Close(FileError* error);

private:
    explicit NewFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;  // a descriptor on POSIX, a HANDLE on Windows
    bool open_ = true;
};

// The whole contents of a file; nullopt with `error` set when it cannot be
// read (FileError::missing when it is not there).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, FileError* error);

// Renames `source` to `target` in one step, replacing an existing target
// (and on Windows through to the disk before it returns).
bool MoveReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                   FileError* error);

// Makes a rename in `folder` durable (POSIX syncs the folder; a file system
// that cannot sync folders counts as done). Windows needs nothing here, as
// MoveReplacing writes through.
bool SyncFolder(const std::filesystem::path& folder, FileError* error);

// Whether a new file can be made in `folder` (tried with a probe file that
// goes at once: permissions are more than the read-only attribute shows).
bool CanCreateFileIn(const std::filesystem::path& folder);

// Removes a file; false when it was not there or could not be removed.
bool RemoveFile(const std::filesystem::path& path);

// Creates a folder and the folders above it that are missing.
bool CreateFolders(const std::filesystem::path& folder, FileError* error);

// The full path of the running program's file; empty when unknown.
std::filesystem::path ProgramPath();

// This process's id, for names of temporary files.
long ProcessId();

}  // namespace velora::platform
