// The platform layer's smaller services, as the product relies on them on
// both systems (the Windows build runs these under Wine).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/places.h"
#include "platform/process.h"
#include "platform/tcp_socket.h"

namespace {

namespace platform = velora::platform;
using namespace std::chrono_literals;

TEST(TcpSocketTest, ConnectFailuresCarryTheSystemsWords) {
    struct Case {
        const char* host;
        std::uint16_t port;
    };
    // Port 1 on loopback has no listener; .invalid never resolves.
    for (const Case c : {Case{"127.0.0.1", 1}, Case{"no-such-host.invalid", 1521}}) {
        SCOPED_TRACE(c.host);
        platform::NetError error;
        EXPECT_EQ(platform::TcpSocket::Connect(c.host, c.port, 5s, {}, &error), nullptr);
        EXPECT_NE(error.code, 0);
        EXPECT_FALSE(error.timed_out);
        EXPECT_FALSE(error.text.empty());
        EXPECT_NE(error.text.back(), '\n');
    }
}

TEST(TcpSocketTest, CancelCheckEndsTheConnectWait) {
    int asked = 0;
    platform::NetError error;
    EXPECT_EQ(platform::TcpSocket::Connect(
                  "127.0.0.1", 1, 5s, [&] { return ++asked > 0; }, &error),
              nullptr);
    // A refused connect may be known before any wait; only a wait is cancelled.
    if (asked > 0) {
        EXPECT_TRUE(error.cancelled);
        EXPECT_FALSE(error.timed_out);
    } else {
        EXPECT_FALSE(error.text.empty());
    }
}

TEST(ConsoleTest, WithoutAConsoleNothingIsAskedFor) {
    // Tests run with their input redirected, as a scheduled export does.
    if (platform::IsConsole(platform::ConsoleStream::kInput)) GTEST_SKIP() << "input is a console";
    EXPECT_EQ(platform::ReadHiddenLine("Password: "), std::nullopt);
    EXPECT_FALSE(platform::InterruptRequested());
}

TEST(PlacesTest, DefaultExportFolderEndsInVeloraOrder) {
    const std::filesystem::path folder = platform::DefaultExportFolder();
#ifdef _WIN32
    EXPECT_EQ(platform::Utf8FromPath(folder), "C:\\VELORA\\ORDER");
#else
    EXPECT_EQ(folder, platform::HomeFolder() / "VELORA" / "ORDER");
#endif
    EXPECT_FALSE(platform::HostName().empty());
    EXPECT_FALSE(platform::HomeFolder().empty());
}

TEST(ProcessTest, StartingAMissingProgramSaysWhy) {
    const std::filesystem::path missing = platform::ProgramPath().parent_path() / "no-such-program.exe";
    std::string error;
    EXPECT_FALSE(platform::StartDetached({platform::Utf8FromPath(missing)},
                                         platform::ProgramPath().parent_path(), &error));
    EXPECT_FALSE(error.empty());
}

TEST(ProcessTest, StartsAProgramWithoutWaitingForIt) {
    // This test program listing its tests: it starts, and it ends by itself.
    std::string error;
    EXPECT_TRUE(
        platform::StartDetached({platform::Utf8FromPath(platform::ProgramPath()), "--gtest_list_tests"},
                                platform::ProgramPath().parent_path(), &error))
        << error;
}

TEST(ProcessTest, EnvironmentVariablesArriveAsUtf8) {
    // "päss-€-Ж": no single ANSI code page holds all three letters.
    const std::string value = "p\xC3\xA4ss-\xE2\x82\xAC-\xD0\x96";
#ifdef _WIN32
    ASSERT_EQ(_wputenv_s(L"VELORA_TEST_VARIABLE", L"p\u00E4ss-\u20AC-\u0416"), 0);
#else
    ASSERT_EQ(setenv("VELORA_TEST_VARIABLE", value.c_str(), 1), 0);
#endif
    EXPECT_EQ(platform::EnvironmentVariable("VELORA_TEST_VARIABLE"), value);
    EXPECT_EQ(platform::EnvironmentVariable("VELORA_TEST_VARIABLE_NOT_SET"), std::nullopt);
}

}  // namespace
