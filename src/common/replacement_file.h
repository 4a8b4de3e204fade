#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace velora {

// A step of a replacement that failed; what() is the reason (the system's
// text for `error` unless another is given).
class ReplacementFileError : public std::runtime_error {
public:
    enum class Step { kCreate, kWrite };
    ReplacementFileError(Step step, int error);
    ReplacementFileError(Step step, int error, const std::string& reason);
    // The system's account: its code and its own words.
    ReplacementFileError(Step step, const platform::FileError& error);
    Step step() const { return step_; }
    int error() const { return error_; }

private:
    Step step_;
    int error_;
};

// Replaces a file by renaming: the bytes go to a new hidden file in the
// target's folder, which Commit makes durable (file synced, renamed over the
// target, folder synced). Until Commit, and when anything fails, the target
// is untouched; the temporary file goes with the object unless committed.
//
// The temporary file is made exclusively and never through a symbolic link,
// and is written only through the descriptor that made it. Its name never
// ends like the target: ".<target name>.<host>-<process>-<n>.part".
//
// The system calls are the platform layer's (platform/file_system.h).
class ReplacementFile {
public:
    // Raises ReplacementFileError (kCreate) when no file can be made there.
    // `readers` kOwnerOnly keeps others out from the file's first byte (a
    // download that will be run, for instance).
    explicit ReplacementFile(std::filesystem::path target,
                             platform::NewFileReaders readers = platform::NewFileReaders::kDefault);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Appends; kWrite errors.
    void Write(std::string_view bytes);
    // Writes over bytes already written, at `offset` from the start.
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    // Gives the file these permission bits (before Commit).
    void SetMode(unsigned mode);
    // Syncs, closes and renames the file over the target, then syncs the
    // folder. kWrite errors before the rename, kCreate when the rename fails
    // or the temporary name no longer holds the file written (someone
    // swapped it: nothing is renamed then).
    void Commit();

    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<platform::NewFile> file_;
    bool committed_ = false;
};

// The temporary name used for `target` by this process on attempt `n`.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target, unsigned n);

// Removes, from `folder`, temporary files of ReplacementFile whose target
// name `ours` accepts and whose process (on this machine) has ended. Files
// of live processes, of other machines and everything else stay. Returns
// how many were removed; errors are ignored (a file that stays is harmless).
int RemoveAbandonedTemporaryFiles(const std::filesystem::path& folder,
                                  const std::function<bool(std::string_view target_name)>& ours);

}  // namespace velora
