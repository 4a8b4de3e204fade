#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velora::update {

// Starts a command without waiting for it.
class CommandStarter {
public:
    virtual ~CommandStarter() = default;
    // Runs `argv` (argv[0] an absolute path) in `working_directory`.
    // ReleaseError when it cannot be started.
    virtual void Start(const std::vector<std::string>& argv,
                       const std::filesystem::path& working_directory) = 0;
};

// Starts the command in a session of its own, detached from this process
// (so it outlives it), with its standard streams on /dev/null and none of
// this process's other files open. Returns once the command is running.
class DetachedCommandStarter final : public CommandStarter {
public:
    void Start(const std::vector<std::string>& argv, const std::filesystem::path& working_directory) override;
};

}  // namespace velora::update
