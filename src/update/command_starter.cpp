/*
 * Starts a command detached through the platform layer, turning an empty argument list or a start
 * failure into a ReleaseError that names argv[0] and the platform's reason.
 */
#include "update/command_starter.h"

#include <string>

#include "platform/process.h"
#include "update/update_error.h"

namespace velora::update {

void DetachedCommandStarter::Start(const std::vector<std::string>& argv,
                                   const std::filesystem::path& working_directory) {
    if (argv.empty()) throw ReleaseError("Cannot start an empty command");
    std::string error;
    if (!platform::StartDetached(argv, working_directory, &error)) {
        throw ReleaseError("Cannot start \"" + argv[0] + "\". " + error);
    }
}

}  // namespace velora::update
