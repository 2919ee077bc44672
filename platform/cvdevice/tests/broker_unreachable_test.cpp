// A client whose broker cannot be started gets errors at once, never a hang,
// and a client speaks to no broker it cannot trust.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "TestSupport.h"
#include "Wire.h"
#include "huemaro_test/SpawnedProcess.h"

using namespace cvtest;

namespace {

class NoBroker : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("CVDEVICE_TRANSPORT", "broker", 1);
        setenv("CVDEVICE_BROKER_PROGRAM", "/nonexistent/cvdeviced", 1);
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new NoBroker);

// A client that hung here would be ended by the test's time-out.
TEST(BrokerUnreachable, EveryCallFailsWithNotConnected)
{
    CVDeviceCenterRef center = CVDeviceCenterGetDistributedCenter();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(CVDeviceCenterRegisterSourceNameAsServer(center, S("sim:usb-nowhere")), kCVErrorNotConnected);

    Ref device(CVDeviceCreate(S("EchoDevice")));
    CVDeviceSetPath(device, S("sim:usb-nowhere"));
    Ref command(CVDeviceCommandCreate(S("Echo")));
    Ref receipt(CVDeviceSendCommand(device, command));
    EXPECT_EQ(CVGetLastError(), kCVErrorNotConnected);

    Ref description(CVDictionaryCreate());
    CVDictionarySetObjectForKey(description, kCVHardwarePath, S("sim:usb-nowhere"));
    EXPECT_EQ(CVDeviceBrokerAttachHardware(description), kCVErrorNotConnected);
    EXPECT_EQ(CVDeviceBrokerDetachHardware(S("sim:usb-nowhere")), kCVErrorNotConnected);
}

// A stand-in broker listening as the given user, in a process group of its
// own: it accepts every hello and request. Once bound, it writes one byte to
// `report`: 1 when it became the user, 0 when it could not (it ends then).
pid_t startFakeBroker(uid_t uid, int report)
{
    const std::string path = cvd::wire::socketPath();
    unlink(path.c_str());
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        _exit(1);
    const char becameUser = setresgid(uid, uid, uid) == 0 && setresuid(uid, uid, uid) == 0;
    const bool told = write(report, &becameUser, 1) == 1;
    close(report);
    if (!told || !becameUser || listen(listener, 8) != 0)
        _exit(1);
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0 && fork() != 0) { // one process per connection, so that none holds up the next
            close(fd);
            continue;
        }
        std::vector<uint8_t> pending;
        cvd::wire::Frame frame;
        while (fd >= 0 && cvd::wire::readFrame(fd, pending, frame)) {
            cvd::wire::Frame reply;
            reply.serial = frame.serial;
            reply.text = cvd::wire::protocolVersionText();
            std::vector<uint8_t> bytes;
            cvd::wire::encodeFrame(reply, bytes);
            cvd::wire::writeAll(fd, bytes.data(), bytes.size());
        }
        _exit(0);
    }
}

TEST(BrokerUnreachable, ABrokerOfAnotherUserOrInAFolderOthersMayWriteIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a listener of another user needs root";
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(folder, nullptr);
    const struct {
        const char* what;
        uid_t listener;
        mode_t folderMode;
        CVResult result;
    } cases[] = {
        {"this user's broker in a private folder", geteuid(), 0700, kCVSuccess},
        {"a folder others may read and enter", geteuid(), 0755, kCVErrorNotConnected},
        {"a folder all may write", geteuid(), 01777, kCVErrorNotConnected},
        {"a listener of another user", 65534, 0700, kCVErrorNotConnected},
    };
    for (const auto& c : cases) {
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        const huemaro_test::SpawnedProcess fake(startFakeBroker(c.listener, report[1]));
        close(report[1]);
        char becameUser = 0;
        const bool reported = read(report[0], &becameUser, 1) == 1; // none when the stand-in ended first
        close(report[0]);
        ASSERT_GT(fake.pid(), 0);
        ASSERT_TRUE(reported) << c.what << ": the stand-in could not bind";
        // Root in a user namespace that does not map that user cannot become it.
        if (!becameUser)
            GTEST_SKIP() << "cannot become user " << c.listener << " here";
        // Wait for the stand-in to listen.
        ASSERT_TRUE(huemaro_test::eventually(
            [] {
                const int probe = cvd::wire::connectTo(cvd::wire::socketPath());
                if (probe >= 0)
                    close(probe);
                return probe >= 0;
            },
            60.0));
        ASSERT_EQ(chmod(folder, c.folderMode), 0);
        EXPECT_EQ(CVDeviceBrokerDetachHardware(S("sim:usb-nowhere")), c.result) << c.what;
        chmod(folder, 0700);
    }
    unlink(cvd::wire::socketPath().c_str());
}

} // namespace
