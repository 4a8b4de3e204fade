#include "cli/demo_database.h"

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

#include "db/driver.h"
#if VELORA_WITH_SQLITE
#include "demo/demo_generator.h"
#endif

namespace velora::cli {

std::filesystem::path DemoDatabasePath() {
    namespace fs = std::filesystem;
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        data = fs::path(home) / ".local" / "share";
    } else {
        throw std::runtime_error("cannot place the demo database: neither XDG_DATA_HOME nor HOME is set");
    }
    return data / "velora-exporter" / "kordan-demo.db";
}

#if VELORA_WITH_SQLITE
namespace {

// A name beside `path` that no other run uses at the same time.
std::filesystem::path UniqueBuildPath(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return path.string() + ".build-" + std::to_string(random()) + "-" + std::to_string(counter++);
}

}  // namespace
#endif

bool EnsureDemoDatabase(const std::filesystem::path& path,
                        const std::function<void(const std::string&)>& announce) {
    namespace fs = std::filesystem;
#if !VELORA_WITH_SQLITE
    (void)announce;
    throw std::runtime_error("--demo needs the embedded database: " + std::string(vdb::kNoEmbeddedDatabase) +
                             " (" + path.string() + ")");
#else
    std::error_code error;
    if (fs::exists(path, error)) return false;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        throw std::runtime_error("cannot create the folder " + path.parent_path().string() + ": " +
                                 error.message());
    }
    if (announce) announce("Creating the demo database " + path.string());
    // Runs started together each build their own copy; the first one done
    // takes the final name (a link never replaces an existing file) and the
    // others use it.
    const fs::path building = UniqueBuildPath(path);
    demo::DemoOptions options;
    options.out = building.string();
    options.lines = kDemoInvoiceLines;
    options.products = kDemoProducts;
    options.seed = 1;
    try {
        demo::WriteDemoDatabase(options);
    } catch (const std::exception& e) {
        fs::remove(building, error);
        throw std::runtime_error("cannot create the demo database " + path.string() + ": " + e.what());
    }
    fs::create_hard_link(building, path, error);
    // A file system without hard links: a rename replaces a copy that an
    // equal run may have put there meanwhile, which is just as good.
    if (error && error != std::errc::file_exists) fs::rename(building, path, error);
    const bool made = !error;
    const bool taken = error == std::errc::file_exists;
    std::error_code ignored;
    fs::remove(building, ignored);
    if (!made && !taken) {
        throw std::runtime_error("cannot create the demo database " + path.string() + ": " + error.message());
    }
    return made;
#endif
}

}  // namespace velora::cli
