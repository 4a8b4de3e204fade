#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/replacement_file.h"
#include "workbook/file_sink.h"

namespace velora {

// Writes an export file so that it appears complete or not at all (see
// ReplacementFile): the bytes go to a new hidden temporary file in the
// target's folder, never reopened by name, and Commit syncs it, renames it
// over the target and syncs the folder. Until Commit, and when anything
// fails, the target is untouched, and the temporary file is removed when the
// object goes. The workbook writer writes into it as its sink.
//
// Errors are EExportError with the platform's file error naming the target:
// 'Cannot create file "/x/y.csv". Permission denied'.
class TReplacingFile final : public xls::XLSFileSink {
public:
    explicit TReplacingFile(std::string target);
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Appends bytes; they reach the file in large blocks.
    void Write(std::string_view bytes);
    // Writes what is buffered, makes the file durable, closes it and renames
    // it to the target.
    void Commit();

    // The sink's side: failures return false and keep the system's reason
    // for ThrowSinkError.
    bool Append(const void* data, std::size_t size) override;
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;
    // EExportError 'Cannot write file "<target>". <reason of the first
    // failed sink write>' (without a reason when none failed).
    [[noreturn]] void ThrowSinkError() const;

    const std::string& Target() const { return target_; }
    std::string TemporaryPath() const { return file_.TemporaryPath().string(); }

private:
    void Flush();
    [[noreturn]] void Fail(const ReplacementFileError& error) const;

    std::string target_;
    ReplacementFile file_;
    std::string buffer_;
    std::string sink_error_;  // the reason of the first failed sink write
};

// Whether a file name is that of one of the two exports ("KORDAN-PENJUALAN-"
// or "KORDAN-MASTER-" names).
bool IsExportFileName(std::string_view name);

// Removes the temporary export files that earlier runs left in `folder`
// (ended processes of this machine only). Returns how many went.
int RemoveAbandonedExportFiles(const std::string& folder);

}  // namespace velora
