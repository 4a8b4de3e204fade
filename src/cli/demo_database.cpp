#include "cli/demo_database.h"

#include <cstdlib>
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
    demo::DemoOptions options;
    options.out = path.string();
    options.lines = kDemoInvoiceLines;
    options.products = kDemoProducts;
    options.seed = 1;
    try {
        demo::WriteDemoDatabase(options);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot create the demo database " + path.string() + ": " + e.what());
    }
    return true;
#endif
}

}  // namespace velora::cli
