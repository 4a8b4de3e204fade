/*
 * Wraps the common replacement file so that each of its errors, from creation, writing or commit,
 * leaves as a ReleaseError in the release check's wording naming the target path.
 */
#include "update/download_file.h"

#include <string>

#include "update/update_error.h"

namespace velora::update {
namespace {

// The release check's wording: "Cannot <what> file "<target>". <reason>".
[[noreturn]] void Fail(const ReplacementFileError& error, const std::filesystem::path& target) {
    const char* what = error.step() == ReplacementFileError::Step::kWrite ? "write" : "create";
    throw ReleaseError(std::string("Cannot ") + what + " file \"" + platform::Utf8FromPath(target) + "\". " +
                       error.what());
}

// A separate function because the member is built in the constructor's initializer list, where its
// error must be translated; Fail never returns, so nothing follows the catch.
ReplacementFile CreateOwnerOnly(const std::filesystem::path& target) {
    try {
        return ReplacementFile(target, platform::NewFileReaders::kOwnerOnly);
    } catch (const ReplacementFileError& error) {
        Fail(error, target);
    }
}

}  // namespace

DownloadFile::DownloadFile(std::filesystem::path target) : file_(CreateOwnerOnly(target)) {}

void DownloadFile::Write(std::string_view bytes) {
    try {
        file_.Write(bytes);
    } catch (const ReplacementFileError& error) {
        Fail(error, file_.Target());
    }
}

void DownloadFile::Commit() {
    try {
        file_.Commit();
    } catch (const ReplacementFileError& error) {
        Fail(error, file_.Target());
    }
}

}  // namespace velora::update
