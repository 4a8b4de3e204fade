/*
 * Buffers bytes in one-megabyte blocks in front of a ReplacementFile and turns its failures into
 * EExportError messages that name the target. Write and Commit throw, while the sink methods
 * Append and WriteAt keep the reason and return false, so ThrowSinkError can report it after the
 * writer stops.
 */
#include "app/replacing_file.h"

#include "app/export_error.h"
#include "platform/file_system.h"

namespace velora {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

// The message reads 'Cannot write file "<target>". <reason>', with the reason part left out when
// it is empty.
std::string FileError(const char* what, const std::string& target, const std::string& reason) {
    std::string message = std::string(what) + " \"" + target + "\"";
    if (!reason.empty()) message += ". " + reason;
    return message;
}

// Creates the replacement or raises the export's error naming the target.
ReplacementFile CreateFor(const std::string& target) try {
    return ReplacementFile(platform::PathFromUtf8(target));
} catch (const ReplacementFileError& error) {
    throw EExportError(FileError("Cannot create file", target, error.what()));
}

}  // namespace

TReplacingFile::TReplacingFile(std::string target) : target_(std::move(target)), file_(CreateFor(target_)) {
    buffer_.reserve(kBlockSize);
}

void TReplacingFile::Write(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kBlockSize) Flush();
}

void TReplacingFile::Flush() {
    try {
        file_.Write(buffer_);
    } catch (const ReplacementFileError& error) {
        // The reason is stored before Fail throws, so the sink methods can report it later.
        sink_error_ = error.what();
        Fail(error);
    }
    buffer_.clear();
}

void TReplacingFile::Commit() {
    Flush();
    try {
        file_.Commit();
    } catch (const ReplacementFileError& error) {
        Fail(error);
    }
}

bool TReplacingFile::Append(const void* data, std::size_t size) {
    // Once a write has failed, every later sink call returns false at once and the stored reason
    // stays as it is.
    if (!sink_error_.empty()) return false;
    try {
        Write(std::string_view(static_cast<const char*>(data), size));
        return true;
    } catch (const EExportError&) {
        return false;
    }
}

bool TReplacingFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (!sink_error_.empty()) return false;
    try {
        // Buffered bytes are flushed first so that a write at an offset lands over data already in
        // the file.
        Flush();
        file_.WriteAt(offset, std::string_view(static_cast<const char*>(data), size));
        return true;
    } catch (const ReplacementFileError& error) {
        sink_error_ = error.what();
    } catch (const EExportError&) {
    }
    return false;
}

void TReplacingFile::ThrowSinkError() const {
    throw EExportError(FileError("Cannot write file", target_, sink_error_));
}

void TReplacingFile::Fail(const ReplacementFileError& error) const {
    // Failures at creation and at any later step get different message openings.
    const char* what =
        error.step() == ReplacementFileError::Step::kCreate ? "Cannot create file" : "Cannot write file";
    throw EExportError(FileError(what, target_, error.what()));
}

bool IsExportFileName(std::string_view name) {
    return name.starts_with("KORDAN-PENJUALAN-") || name.starts_with("KORDAN-MASTER-");
}

int RemoveAbandonedExportFiles(const std::string& folder) {
    return RemoveAbandonedTemporaryFiles(platform::PathFromUtf8(folder), IsExportFileName);
}

}  // namespace velora
