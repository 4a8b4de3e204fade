/*
 * Implements the same file layer with Win32 calls, converting between UTF-8 and the wide native
 * path form through the windows text helpers. NewFile holds a HANDLE in handle_, opened with
 * CREATE_NEW and shared for reading only. Its permission methods do nothing and Create ignores
 * NewFileReaders. Failed maps Win32 codes into FileError the way the POSIX side maps errno.
 * SyncFolder returns true at once, while MoveReplacing asks MoveFileExW to write through.
 */
#include <windows.h>

#include <algorithm>
#include <system_error>

#include "platform/file_system.h"
#include "platform/windows_text.h"

namespace velora::platform {
namespace {

// Both ERROR_FILE_EXISTS, which CREATE_NEW reports, and ERROR_ALREADY_EXISTS count as exists. A
// missing folder on the path counts as missing, like ENOTDIR on POSIX.
bool Failed(FileError* error, DWORD code) {
    if (error != nullptr) {
        error->code = static_cast<int>(code);
        error->text = windows::SystemMessage(code);
        error->exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        error->missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    }
    return false;
}

// Reinterprets the intptr_t stored in handle_ as the HANDLE that Create put there.
HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// The wide form keeps non-ASCII names intact when they are passed to the W functions.
std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(windows::WideFromUtf8(text));
}

std::string Utf8FromPath(const std::filesystem::path& path) { return windows::Utf8FromWide(path.native()); }

// NewFileReaders is ignored. With null security attributes the file gets the default security, so
// kOwnerOnly makes no difference here.
std::unique_ptr<NewFile> NewFile::Create(const std::filesystem::path& path, FileError* error,
                                         NewFileReaders) {
    // CREATE_NEW fails on any existing name; no sharing for writers, so no
    // other program writes into the file while it is being made.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Failed(error, GetLastError());
        return nullptr;
    }
    return std::unique_ptr<NewFile>(new NewFile(reinterpret_cast<std::intptr_t>(handle)));
}

NewFile::~NewFile() {
    if (open_) CloseHandle(Handle(handle_));
}

void NewFile::TakePermissionsOf(const std::filesystem::path&) {}

// Mode bits have no counterpart here, so the call reports success without changing anything.
bool NewFile::SetPermissions(unsigned, FileError*) { return true; }

bool NewFile::Write(std::string_view bytes, FileError* error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a DWORD length, so at most 1 GiB goes out per call; a 3 GiB view takes
        // three calls. A short count is resumed from done.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(Handle(handle_), bytes.data() + done, chunk, &written, nullptr)) {
            return Failed(error, GetLastError());
        }
        done += written;
    }
    return true;
}

bool NewFile::WriteAt(std::uint64_t offset, std::string_view bytes, FileError* error) {
    // A positioned write moves the file pointer of a synchronous handle;
    // it is put back so that later Writes still append.
    LARGE_INTEGER here{};
    LARGE_INTEGER zero{};
    // Moving by zero from FILE_CURRENT reads the current pointer into here without changing it.
    if (!SetFilePointerEx(Handle(handle_), zero, &here, FILE_CURRENT)) return Failed(error, GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        // Splits the 64-bit offset into two halves; for example, offset 0x100000010 gives Offset
        // 0x10 and OffsetHigh 1.
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD written = 0;
        if (!WriteFile(Handle(handle_), bytes.data() + done, chunk, &written, &position)) {
            const DWORD code = GetLastError();
            // The error code is taken first, because restoring the pointer may replace it.
            SetFilePointerEx(Handle(handle_), here, nullptr, FILE_BEGIN);
            return Failed(error, code);
        }
        done += written;
    }
    // If the pointer cannot be restored, the call reports failure even though all bytes were
    // written.
    return SetFilePointerEx(Handle(handle_), here, nullptr, FILE_BEGIN) || Failed(error, GetLastError());
}

bool NewFile::IsNamedBy(const std::filesystem::path& path) const {
    // No access asked, so others' sharing modes do not matter; the name's
    // own link (reparse point) is opened, not what it points to.
    const HANDLE named = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION by_name{};
    BY_HANDLE_FILE_INFORMATION by_handle{};
    // The volume serial number plus the 64-bit file index identify one file, the counterpart of
    // st_dev and st_ino on POSIX.
    const bool same = GetFileInformationByHandle(named, &by_name) &&
                      GetFileInformationByHandle(Handle(handle_), &by_handle) &&
                      by_name.dwVolumeSerialNumber == by_handle.dwVolumeSerialNumber &&
                      by_name.nFileIndexHigh == by_handle.nFileIndexHigh &&
                      by_name.nFileIndexLow == by_handle.nFileIndexLow;
    // The probe handle is closed on every path before the result is returned.
    CloseHandle(named);
    return same;
}

bool NewFile::FlushToDisk(FileError* error) {
    return FlushFileBuffers(Handle(handle_)) || Failed(error, GetLastError());
}

bool NewFile::Close(FileError* error) {
    if (!open_) return true;
    open_ = false;
    // open_ is cleared first, so the destructor does not close the handle again after a failed
    // CloseHandle.
    return CloseHandle(Handle(handle_)) || Failed(error, GetLastError());
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, FileError* error) {
    // Others may go on reading and writing it, as with the C runtime.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Failed(error, GetLastError());
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        DWORD got = 0;
        // On a synchronous handle, ReadFile succeeds with got equal to 0 at end of file, which
        // ends the loop.
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            Failed(error, GetLastError());
            CloseHandle(handle);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(buffer, got);
    }
    CloseHandle(handle);
    return text;
}

bool MoveReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                   FileError* error) {
    // Windows refuses to replace a read-only file; said here too, as Wine
    // (the tests' Windows) would replace it.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // INVALID_FILE_ATTRIBUTES means the target is absent or unreadable; then the move is attempted
    // normally.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return Failed(error, ERROR_ACCESS_DENIED);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to disk.
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           Failed(error, GetLastError());
}

// No folder is opened or flushed, and the result is always true.
bool SyncFolder(const std::filesystem::path&, FileError*) { return true; }

bool CanCreateFileIn(const std::filesystem::path& folder) {
    const std::filesystem::path probe =
        folder / (L".velora-exporter-write-test-" + std::to_wstring(GetCurrentProcessId()) + L".tmp");
    // Sharing 0 keeps others out while the probe is open. FILE_FLAG_DELETE_ON_CLOSE removes the
    // file at CloseHandle, so no separate delete is needed.
    const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

// DeleteFileW returns nonzero on success.
bool RemoveFile(const std::filesystem::path& path) { return DeleteFileW(path.c_str()) != 0; }

bool CreateFolders(const std::filesystem::path& folder, FileError* error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    // The error_code value is passed on as a Win32 code so that Failed can classify it and look up
    // its message.
    return !code || Failed(error, static_cast<DWORD>(code.value()));
}

std::filesystem::path ProgramPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A null module means this program's own file. When the buffer is too small, the path is
        // cut and the returned length equals the buffer size, so an equal length means try again.
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        // The buffer doubles from MAX_PATH (260) to 520, 1040 and so on up to 33280 characters,
        // the first size of at least 32768. A path still longer than that yields an empty path.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

}  // namespace velora::platform
