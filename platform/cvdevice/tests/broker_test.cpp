// The cross-process centre: the broker, one host per attached instrument and
// this process as a client in between.
#include <signal.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "BrokerTestSupport.h"

using namespace cvtest;

namespace {

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

TEST(Broker, ClientCommandsReachThePluginProcessAndItsAnswersComeBack)
{
    EchoClient client;
    const std::string path = "sim:usb-echo-main";
    ASSERT_EQ(attachEcho(path, "E-100"), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); })) << "no status from the plug-in";
    Ref devices(CVDeviceCenterCopyDevicesWithName(CVDeviceCenterGetDistributedCenter(), S("EchoDevice")));
    ASSERT_EQ(CVArrayGetCount(devices), 1u);
    EXPECT_EQ(text(CVDeviceGetSerialNumber(CVArrayGetValueAtIndex(devices, 0))), "E-100");
    const pid_t host = client.hostPid(path);
    EXPECT_GT(host, 0);
    EXPECT_NE(host, getpid());

    // Answers carry their code and message, and the receipt names this
    // process (the broker stamps it from the socket).
    for (int code : {0, 7, -1022}) {
        Answer answer = client.echo(path, code, "round " + std::to_string(code));
        EXPECT_EQ(answer.command, "Echo");
        EXPECT_EQ(answer.code, code);
        EXPECT_EQ(answer.message, "round " + std::to_string(code));
        EXPECT_EQ(answer.sender, getpid());
        EXPECT_TRUE(answer.sameReceipt);
        EXPECT_EQ(answer.path, path);
    }

    // A status change reaches the client with its change flags.
    const size_t before = client.events.size();
    ASSERT_EQ(client.send(path, "SetMode", {{"mode", "SingleAmbientLight"}}), kCVSuccess);
    ASSERT_TRUE(client.waitFor(
        [&] { return client.events.size() > before && client.last(path)->mode == "SingleAmbientLight"; }));
    EXPECT_TRUE(client.last(path)->flags & kCVDeviceChangedMode);

    // Detaching the instrument ends its host: the device is gone for the client.
    ASSERT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
    EXPECT_EQ(CVDeviceCenterGetDeviceByPath(CVDeviceCenterGetDistributedCenter(), S(path.c_str())), nullptr);
    EXPECT_TRUE(eventually([&] { return processEnded(host); }));
    EXPECT_EQ(client.last(path)->launchError, 0) << "a removal is no launch error";
}

TEST(Broker, CommandsToAnUnservedPathAndTwiceAttachedInstrumentsAreRefused)
{
    EchoClient client;
    const std::string path = "sim:usb-echo-refusals";
    ASSERT_EQ(attachEcho(path), kCVSuccess);
    EXPECT_EQ(attachEcho(path), kCVErrorBusy);
    EXPECT_EQ(detach("sim:usb-never-attached"), kCVErrorNotFound);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));

    // A command whose path nobody serves is refused, not lost silently.
    Ref stray(CVDeviceCreate(S("EchoDevice")));
    CVDeviceSetPath(stray, S("sim:usb-nobody"));
    Ref command(CVDeviceCommandCreate(S("Echo")));
    Ref receipt(CVDeviceSendCommand(stray, command));
    EXPECT_EQ(CVGetLastError(), kCVErrorNotFound);

    ASSERT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

TEST(Broker, AnInstrumentDetachedAndAttachedAgainAtOnceGetsAFreshHost)
{
    EchoClient client;
    const std::string path = "sim:usb-echo-replug";
    ASSERT_EQ(attachEcho(path, "R-1"), kCVSuccess);
    ASSERT_EQ(detach(path), kCVSuccess);
    ASSERT_EQ(attachEcho(path, "R-2"), kCVSuccess);
    // The first host may still report its instrument before it hears of the
    // detach: what counts is the device the second one serves.
    const auto serial = [&] {
        CVDeviceRef device = CVDeviceCenterGetDeviceByPath(CVDeviceCenterGetDistributedCenter(), S(path.c_str()));
        return device ? text(CVDeviceGetSerialNumber(device)) : std::string();
    };
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path) && serial() == "R-2"; })) << serial();
    EXPECT_EQ(client.echo(path, 2, "replugged").code, 2);
    ASSERT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

TEST(Broker, APluginThatHandlesDisconnectionKeepsItsProcessForTheInstrumentsReturn)
{
    EchoClient client("EchoKeeper");
    const std::string path = "sim:usb-keeper";
    ASSERT_EQ(attachEcho(path, "K-1", "EchoKeeperClass"), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));
    const pid_t host = client.hostPid(path);
    ASSERT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.present(path) && !client.last(path)->connected; }));
    ASSERT_EQ(attachEcho(path, "K-2", "EchoKeeperClass"), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));
    EXPECT_EQ(client.hostPid(path), host);
    EXPECT_EQ(client.echo(path, 4, "back").code, 4);
    for (const Event& event : client.events)
        EXPECT_NE(event.change, kCVDeviceChangeRemoved) << "the device never went away";
    const size_t before = client.events.size();
    kill(host, SIGKILL);
    // Still attached, it is relaunched, maybe before this test looks.
    ASSERT_TRUE(client.waitFor([&] { return client.wentSince(path, before); }));
    EXPECT_EQ(detach(path), kCVSuccess);
}

TEST(Broker, AKilledHostIsGoneForTheClientUntilItsRelaunch)
{
    EchoClient client;
    const std::string path = "sim:usb-echo-killed";
    ASSERT_EQ(attachEcho(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));
    const pid_t host = client.hostPid(path);
    ASSERT_GT(host, 0);
    const size_t before = client.events.size();
    ASSERT_EQ(kill(host, SIGKILL), 0);
    // The relaunch may follow the removal before this test looks.
    ASSERT_TRUE(client.waitFor([&] { return client.wentSince(path, before); }));
    // The instrument is still attached: a fresh host serves it, with no launch error.
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));
    EXPECT_NE(client.hostPid(path), host);
    EXPECT_EQ(client.last(path)->launchError, 0);
    EXPECT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

// A host that ends, unreported, with EX_TEMPFAIL lost its session (its X
// server), not its instrument: a fresh host serves it, each time, with no
// launch error. Any other status it ends with is its launch error.
TEST(Broker, AHostWhoseSessionEndedIsStartedAgainEachTime)
{
    EchoClient client;
    const std::string path = "sim:usb-echo-session";
    ASSERT_EQ(attachEcho(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE(session);
        const pid_t host = client.hostPid(path);
        ASSERT_EQ(client.send(path, "Exit", {{"code", std::to_string(EX_TEMPFAIL)}}), kCVSuccess);
        ASSERT_TRUE(client.waitFor([&] { return client.connected(path) && client.hostPid(path) != host; }));
        EXPECT_EQ(client.last(path)->launchError, 0);
        EXPECT_TRUE(eventually([&] { return processEnded(host); }));
        EXPECT_EQ(client.echo(path, session, "served").code, session);
    }

    ASSERT_EQ(client.send(path, "Exit", {{"code", "1"}}), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.present(path) && client.last(path)->launchError != 0; }));
    EXPECT_EQ(client.last(path)->launchError, 1);
    EXPECT_FALSE(client.connected(path));
    EXPECT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

TEST(Broker, AFailedConnectIsPublishedWithTheFullExitCode)
{
    EchoClient client;
    const std::string path = "sim:usb-echo-broken";
    ASSERT_EQ(attachEcho(path, "fail-connect"), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.present(path) && client.last(path)->launchError != 0; }));
    const Event& failed = *client.last(path);
    EXPECT_EQ(failed.launchError, -1020);
    EXPECT_FALSE(failed.connected);
    CVDeviceRef device = CVDeviceCenterGetDeviceByPath(CVDeviceCenterGetDistributedCenter(), S(path.c_str()));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(text(CVDeviceGetName(device)), "EchoDevice");
    EXPECT_FALSE(CVDeviceGetAvailable(device));

    // A client that joins later learns it too (the broker keeps it)...
    Ref late(CVDeviceCenterCopyDevicesWithName(CVDeviceCenterGetDistributedCenter(), S("EchoDevice")));
    EXPECT_EQ(CVArrayGetCount(late), 1u);
    // ...until the instrument goes away.
    ASSERT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

TEST(Broker, TheAttachToolAttachesAndDetaches)
{
    EchoClient client;
    const std::string path = "sim:usb-echo-tool";
    const std::string tool = CVDEVICE_ATTACH_PROGRAM;
    ASSERT_EQ(std::system(
                  (tool + " attach Path=" + path + " DeviceClass=EchoClass SerialNumber=T-1 VendorID=0x2F3C").c_str()),
              0);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));
    EXPECT_EQ(client.echo(path, 3, "tool").code, 3);
    ASSERT_EQ(std::system((tool + " detach " + path).c_str()), 0);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
    // Bad arguments: a usage error, nothing attached.
    EXPECT_NE(std::system((tool + " attach VendorID=twelve 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " attach DeviceClass=EchoClass 2>/dev/null").c_str()), 0) << "no path";
}

// A broker that a client starts keeps none of that client's descriptors: the
// client's output, a pipe here, ends when the client ends, while the broker
// lives on and writes its log to a file of its own.
TEST(Broker, ABrokerStartedByAClientLetsItsOutputEnd)
{
    const std::string folder = runtimeFile("own-broker");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string command = "XDG_RUNTIME_DIR=" + folder + " CVDEVICE_LOG_DIR=" + folder + "/logs "
                                + CVDEVICE_ATTACH_PROGRAM + " attach Path=sim:usb-piped DeviceClass=NoSuchClass 2>&1";
    FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    bool ended = false;
    char buffer[4096];
    eventually([&] { return ended; }, 60,
               [&] {
                   pollfd readable{fileno(output), POLLIN, 0};
                   if (poll(&readable, 1, 100) > 0)
                       ended = read(fileno(output), buffer, sizeof buffer) <= 0;
               });
    const pid_t broker = [&] {
        std::ifstream lock(folder + "/cvdeviced.lock");
        long pid = 0;
        lock >> pid;
        return static_cast<pid_t>(pid);
    }();
    const bool brokerRuns = broker > 0 && !processEnded(broker);
    if (broker > 0)
        kill(broker, SIGTERM);
    EXPECT_EQ(pclose(output), 0);
    EXPECT_TRUE(brokerRuns);
    EXPECT_TRUE(ended) << "the broker holds the starting client's output open";
    std::ifstream log(folder + "/logs/cvdeviced.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cvdeviced: process " + std::to_string(broker) + " listens on"), std::string::npos) << text;
}

// A plug-in built on the plug-in framework runs under the broker unchanged.
TEST(Broker, AFrameworkPluginServesItsClientsThroughTheBroker)
{
    const std::string module = std::string(HUEMARO_BINARY_DIR) + "/tests/plugins/TestDevice.cvdevice";
    if (access(module.c_str(), R_OK) != 0)
        GTEST_SKIP() << "the plug-in framework's test module is not built";
    EchoClient client("TestDevice");
    const std::string path = "sim:usb-framework";
    ASSERT_EQ(attachEcho(path, "TD-0001", "TestDeviceClass", 4660, 66), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));
    ASSERT_EQ(client.send(path, "Measure"), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return !client.answers.empty(); }));
    EXPECT_EQ(client.answers.back().command, "Measure");
    EXPECT_EQ(client.answers.back().code, 0) << client.answers.back().message;
    EXPECT_TRUE(client.answers.back().measured);
    ASSERT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
    EXPECT_FALSE(client.waitFor([&] { return client.present(path); }, 0.3)) << "a removal is no launch error";
}

} // namespace
