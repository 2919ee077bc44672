// The broker under misbehaving peers: broken frames, processes that die in
// the middle of a frame, a plug-in that stops answering, a second broker and
// a killed broker.
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "BrokerTestSupport.h"
#include "RawPeer.h"
#include "Wire.h"
#include "huemaro_test/SpawnedProcess.h"

using namespace cvtest;
namespace wire = cvd::wire;

namespace {

// The broker this test starts drops connections that stay silent for ten
// seconds: time for any peer's hello on a busy machine, well within the
// silent connection's wait below.
const bool shortHelloTimeout = setenv("CVDEVICED_HELLO_TIMEOUT", "10", 1) == 0;
// ... and lets its connections buffer 8 MiB together.
constexpr size_t kMemoryLimit = 8u << 20;
const bool smallMemoryLimit = setenv("CVDEVICED_MEMORY_LIMIT", std::to_string(kMemoryLimit).c_str(), 1) == 0;
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

void appendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    bytes.push_back(0x01);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(text.size() >> (8 * i)));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The coder bytes of an "Echo" command for the path with the given argument
// keys (empty strings as values), written by hand so that keys may repeat.
std::vector<uint8_t> commandBytes(const std::string& path, const std::vector<std::string>& keys)
{
    std::vector<uint8_t> bytes{'C', 'V', 'C', '1', 0x07};
    appendString(bytes, "Echo");
    bytes.push_back(0x04);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(keys.size() >> (8 * i)));
    for (const std::string& key : keys) {
        appendString(bytes, key);
        appendString(bytes, std::string());
    }
    bytes.push_back(0x00); // no data
    appendString(bytes, path);
    appendString(bytes, "EchoDevice");
    bytes.push_back(0x00); // no receipt
    return bytes;
}

std::vector<uint8_t> sendCommandFrame(const std::string& path, const std::vector<std::string>& keys)
{
    cvd::Envelope envelope;
    envelope.kind = cvd::Envelope::Command;
    envelope.path = path;
    envelope.deviceName = "EchoDevice";
    envelope.payload = commandBytes(path, keys);
    return frameBytes(wire::Type::Send, std::string(), envelope);
}

std::vector<std::string> numberedKeys(size_t count)
{
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; ++i)
        keys.push_back("argument-" + std::to_string(i));
    return keys;
}

// An echo instrument attached for the length of a test, with a client watching it.
class Reliability : public ::testing::Test {
protected:
    void attach(const std::string& path)
    {
        ASSERT_EQ(attachEcho(path), kCVSuccess);
        ASSERT_TRUE(client.waitFor([&] { return client.connected(path); })) << path;
    }
    void expectAnswers(const std::string& path)
    {
        Answer answer = client.echo(path, 5, "still here");
        EXPECT_EQ(answer.code, 5) << answer.message;
    }
    // What a test ends with once the trouble is over: the instrument still
    // answers and detaches cleanly.
    void expectAnswersThenDetach(const std::string& path)
    {
        expectAnswers(path);
        EXPECT_EQ(detach(path), kCVSuccess) << path;
    }
    EchoClient client;
};

TEST_F(Reliability, BrokenFramesAndPeersDyingMidFrameCostOnlyTheirConnection)
{
    attach("sim:usb-rel-frames");
    const pid_t broker = brokerPid();
    std::vector<uint8_t> sendCommand = frameBytes(wire::Type::Send);
    std::vector<uint8_t> badType = frameBytes(wire::Type::Send);
    badType[4] = 99;
    std::vector<uint8_t> badKind = frameBytes(wire::Type::Send);
    badKind[4 + 1 + 4 + 4 + 4] = 9; // the envelope kind after type, serial, code and an empty text
    std::vector<uint8_t> shortBody = frameBytes(wire::Type::Send);
    shortBody[0] = 3; // a body that ends inside the serial
    const struct {
        const char* what;
        bool greet;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a length beyond the limit", true, {0xff, 0xff, 0xff, 0xff, 1, 2, 3}},
        {"an unknown frame type", true, badType},
        {"an unknown envelope kind", true, badKind},
        {"a body shorter than its fields", true, shortBody},
        {"a request before hello", false, sendCommand},
        {"a frame only the broker sends", true, frameBytes(wire::Type::Deliver)},
        {"an undecodable command", true, sendCommand},
    };
    for (const auto& c : cases) {
        RawPeer peer(c.greet);
        EXPECT_TRUE(peer.ready()) << c.what;
        EXPECT_TRUE(peer.write(c.bytes)) << c.what;
        int32_t code = 0;
        if (c.greet && c.bytes == sendCommand) // refused, but the connection stays
            EXPECT_TRUE(peer.reply(code) && code == kCVErrorCorruptData) << c.what;
        else
            EXPECT_TRUE(peer.closedByBroker()) << c.what;
    }
    // A client that dies after half a frame.
    {
        RawPeer peer(true);
        ASSERT_TRUE(peer.ready());
        std::vector<uint8_t> half(sendCommand.begin(), sendCommand.begin() + static_cast<long>(sendCommand.size() / 2));
        EXPECT_TRUE(peer.write(half));
    }
    EXPECT_EQ(brokerPid(), broker);
    expectAnswersThenDetach("sim:usb-rel-frames");
}

TEST_F(Reliability, OversizedAndDuplicateKeyCommandsAreRefusedAndOthersPass)
{
    const std::string path = "sim:usb-rel-keys";
    attach(path);
    const struct {
        const char* what;
        std::vector<std::string> keys;
        int32_t code;
    } cases[] = {
        {"eighty thousand argument keys", numberedKeys(80000), kCVErrorOutOfRange},
        {"a key twice", {"code", "text", "code"}, kCVErrorCorruptData},
        {"a key twice, far apart",
         [] {
             auto keys = numberedKeys(2000);
             keys.push_back("argument-7");
             return keys;
         }(),
         kCVErrorCorruptData},
        {"keys that differ in case or length only", {"Code", "code", "cod", "code\x01"}, kCVSuccess},
        {"many distinct keys within the limit", numberedKeys(20000), kCVSuccess},
    };
    RawPeer peer(true);
    ASSERT_TRUE(peer.ready());
    size_t accepted = 0;
    for (const auto& c : cases) {
        EXPECT_TRUE(peer.write(sendCommandFrame(path, c.keys)));
        int32_t code = 1;
        EXPECT_TRUE(peer.reply(code)) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        accepted += code == kCVSuccess;
    }
    // The plug-in decodes and answers what the broker passed on.
    EXPECT_TRUE(client.waitFor([&] { return client.answers.size() == accepted; }));
    expectAnswersThenDetach(path);
}

// An envelope of that kind from the echo device at path, carrying the object.
cvd::Envelope echoEnvelope(cvd::Envelope::Kind kind, const std::string& path, CVTypeRef object)
{
    Ref encoded(CVCoderCopyEncodedDataWithRootObject(object));
    cvd::Envelope envelope;
    envelope.kind = kind;
    envelope.path = path;
    envelope.deviceName = "EchoDevice";
    envelope.payload.assign(CVDataGetBytePtr(encoded), CVDataGetBytePtr(encoded) + CVDataGetLength(encoded));
    return envelope;
}

// A response envelope for the path whose command names commandPath.
cvd::Envelope responseEnvelope(const std::string& path, const std::string& commandPath, const std::string& message)
{
    Ref command(CVDeviceCommandCreate(S("Echo")));
    Ref commandPathString(CVStringCreateWithCString(commandPath.c_str()));
    CVDeviceCommandSetDevicePath(command, commandPathString);
    Ref response(CVDeviceCommandResponseCreate(command));
    Ref messageString(CVStringCreateWithCString(message.c_str()));
    CVDeviceCommandResponseSetMessage(response, messageString);
    return echoEnvelope(cvd::Envelope::Response, path, response);
}

TEST_F(Reliability, OnlyTheServerOfAPathAnswersForIt)
{
    const std::string path = "sim:usb-rel-forged";
    const std::string own = "sim:raw-answering";
    attach(path);
    RawPeer forger(true);
    ASSERT_TRUE(forger.ready());
    int32_t code = 1;
    EXPECT_TRUE(forger.write(frameBytes(wire::Type::RegisterServer, own)));
    ASSERT_TRUE(forger.reply(code));
    ASSERT_EQ(code, kCVSuccess);
    const struct {
        const char* what;
        cvd::Envelope envelope;
        int32_t code;
    } cases[] = {
        {"an answer for another process's device", responseEnvelope(path, path, "forged"), kCVErrorNotFound},
        {"an answer for an unserved path", responseEnvelope("sim:nobody", "sim:nobody", "forged"), kCVErrorNotFound},
        {"an own path around another device's command", responseEnvelope(own, path, "forged"), kCVErrorCorruptData},
        {"an answer for its own device", responseEnvelope(own, own, "genuine"), kCVSuccess},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(forger.write(frameBytes(wire::Type::Send, std::string(), c.envelope)));
        EXPECT_TRUE(forger.reply(code)) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
    }
    ASSERT_TRUE(client.waitFor([&] { return !client.answers.empty(); }));
    expectAnswers(path);
    for (const Answer& answer : client.answers)
        EXPECT_NE(answer.message, "forged");
    EXPECT_EQ(client.answers.front().message, "genuine");
    EXPECT_EQ(detach(path), kCVSuccess);
}

TEST_F(Reliability, AnInstrumentsPathBelongsToItsHostWhoeverRegisteredItFirst)
{
    const std::string path = "sim:usb-rel-squatted";
    int32_t code = 1;
    // A process of the same user takes the path before the instrument comes.
    RawPeer early(true);
    ASSERT_TRUE(early.ready());
    EXPECT_TRUE(early.write(frameBytes(wire::Type::RegisterServer, path)));
    ASSERT_TRUE(early.reply(code));
    ASSERT_EQ(code, kCVSuccess);

    // The host the broker starts for it serves it all the same ...
    attach(path);
    expectAnswers(path);
    // ... and no other process takes it while the host runs.
    RawPeer late(true);
    ASSERT_TRUE(late.ready());
    for (RawPeer* peer : {&early, &late}) {
        EXPECT_TRUE(peer->write(frameBytes(wire::Type::RegisterServer, path)));
        ASSERT_TRUE(peer->reply(code));
        EXPECT_EQ(code, kCVErrorBusy);
    }
    expectAnswersThenDetach(path);
}

TEST_F(Reliability, SilentConnectionsAreDroppedAndRunningOutOfDescriptorsRefusesNewOnes)
{
    ASSERT_TRUE(shortHelloTimeout);
    attach("sim:usb-rel-fds");
    {
        RawPeer silent(false);
        ASSERT_TRUE(silent.ready());
        EXPECT_TRUE(silent.closedByBroker(60)) << "a connection without hello stays";
    }

    // The broker out of descriptors: a new connection is closed, not left pending.
    const pid_t broker = brokerPid();
    rlimit before{};
    ASSERT_EQ(prlimit(broker, RLIMIT_NOFILE, nullptr, &before), 0);
    const auto open = std::distance(std::filesystem::directory_iterator("/proc/" + std::to_string(broker) + "/fd"),
                                    std::filesystem::directory_iterator());
    rlimit full = before;
    full.rlim_cur = static_cast<rlim_t>(open);
    ASSERT_EQ(prlimit(broker, RLIMIT_NOFILE, &full, nullptr), 0);
    {
        RawPeer refused(false);
        ASSERT_TRUE(refused.ready());
        EXPECT_TRUE(refused.closedByBroker(60)) << "the connection waits in the queue";
    }
    ASSERT_EQ(prlimit(broker, RLIMIT_NOFILE, &before, nullptr), 0);
    EXPECT_EQ(brokerPid(), broker);
    expectAnswersThenDetach("sim:usb-rel-fds");
}

TEST_F(Reliability, TheHeaviestPeerIsDroppedWhenAllTogetherHoldTooMuch)
{
    ASSERT_TRUE(smallMemoryLimit);
    attach("sim:usb-rel-memory");
    cvd::Envelope junk;
    junk.kind = cvd::Envelope::Command;
    junk.path = "sim:usb-rel-memory";
    junk.payload.assign(kMemoryLimit / 2, 0x5a);
    const std::vector<uint8_t> lighter = frameBytes(wire::Type::Send, std::string(), junk);
    junk.payload.assign(kMemoryLimit, 0x5a);
    const std::vector<uint8_t> heavier = frameBytes(wire::Type::Send, std::string(), junk);

    // Each within its frame limit; together past the broker's.
    RawPeer light(true), heavy(true);
    ASSERT_TRUE(light.ready() && heavy.ready());
    const size_t lightPart = lighter.size() - 1000;
    ASSERT_TRUE(light.writePart(lighter, 0, lightPart));
    heavy.writePart(heavier, 0, heavier.size() - 1000); // the broker may hang up on the way
    EXPECT_TRUE(heavy.closedByBroker(60));

    // The lighter peer stays: its frame completes and is answered.
    ASSERT_TRUE(light.writePart(lighter, lightPart, lighter.size()));
    int32_t code = 0;
    ASSERT_TRUE(light.reply(code));
    EXPECT_EQ(code, kCVErrorCorruptData);
    expectAnswersThenDetach("sim:usb-rel-memory");
}

// The broker's resident memory in bytes, from /proc.
TEST_F(Reliability, IdlePeersThatOnceSentALargeFrameHoldNoMemory)
{
    attach("sim:usb-rel-idle");
    const pid_t broker = brokerPid();
    constexpr size_t kPeers = 16;
    constexpr size_t kFrameBytes = 3u << 20; // within the broker's limit one at a time
    cvd::Envelope junk;
    junk.kind = cvd::Envelope::Command;
    junk.path = "sim:usb-rel-idle";
    junk.payload.assign(kFrameBytes, 0x5a);
    const std::vector<uint8_t> frame = frameBytes(wire::Type::Send, std::string(), junk);

    const size_t before = residentBytes(broker);
    ASSERT_GT(before, 0u);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (size_t i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<RawPeer>(true));
        ASSERT_TRUE(peers.back()->ready() && peers.back()->write(frame)) << "peer " << i;
        int32_t code = 0;
        ASSERT_TRUE(peers.back()->reply(code)) << "peer " << i << " was dropped";
        EXPECT_EQ(code, kCVErrorCorruptData);
    }
    // All of them still connected and idle: their frames' memory is given
    // back, so the broker holds far less than their frames together.
    const size_t grown = residentBytes(broker) - std::min(before, residentBytes(broker));
    EXPECT_LT(grown, kPeers * kFrameBytes / 2) << "resident memory grew by " << (grown >> 20) << " MiB";
    expectAnswersThenDetach("sim:usb-rel-idle");
}

TEST_F(Reliability, AHostKilledBySignalIsRelaunchedOnceThenItsEndIsTheLaunchError)
{
    const std::string path = "sim:usb-rel-killed";
    attach(path);
    const pid_t first = client.hostPid(path);
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path) && client.hostPid(path) != first; }))
        << "not relaunched";
    EXPECT_EQ(client.last(path)->launchError, 0);
    expectAnswers(path);

    const pid_t second = client.hostPid(path);
    ASSERT_EQ(kill(second, SIGKILL), 0);
    ASSERT_TRUE(client.waitFor([&] { return client.present(path) && client.last(path)->launchError != 0; }))
        << "no launch error";
    EXPECT_EQ(client.last(path)->launchError, 128 + SIGKILL);
    EXPECT_FALSE(client.connected(path));
    EXPECT_TRUE(eventually([&] { return processEnded(second); }));
    EXPECT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

TEST_F(Reliability, AServerThatDiesMidFrameIsGone)
{
    const std::string path = "sim:raw-server";
    Ref record(CVDeviceCreate(S("EchoDevice")));
    CVDeviceSetPath(record, S(path.c_str()));
    CVDeviceSetConnected(record, true);
    const cvd::Envelope status = echoEnvelope(cvd::Envelope::Status, path, record);

    RawPeer server(true);
    ASSERT_TRUE(server.ready());
    int32_t code = 1;
    EXPECT_TRUE(server.write(frameBytes(wire::Type::RegisterServer, path)));
    ASSERT_TRUE(server.reply(code));
    ASSERT_EQ(code, kCVSuccess);
    std::vector<uint8_t> statusFrame = frameBytes(wire::Type::Send, std::string(), status);
    EXPECT_TRUE(server.write(statusFrame));
    ASSERT_TRUE(client.waitFor([&] { return client.connected(path); }));
    // Half of the next status, then the process is gone.
    EXPECT_TRUE(server.write(std::vector<uint8_t>(statusFrame.begin(), statusFrame.begin() + 20)));
    server.hangUp();
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

TEST_F(Reliability, APluginThatNeverAnswersHoldsUpNobodyElse)
{
    attach("sim:usb-rel-silent");
    attach("sim:usb-rel-other");
    EXPECT_EQ(client.send("sim:usb-rel-silent", "Hang"), kCVSuccess);
    EXPECT_EQ(client.send("sim:usb-rel-silent", "Block"), kCVSuccess);
    EXPECT_EQ(client.send("sim:usb-rel-silent", "Echo"), kCVSuccess)
        << "the broker takes it; the plug-in never answers";
    const size_t answers = client.answers.size();
    expectAnswers("sim:usb-rel-other");
    EXPECT_EQ(client.answers.size(), answers + 1) << "only the other device answered";
    EXPECT_EQ(detach("sim:usb-rel-other"), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone("sim:usb-rel-other"); }));

    // Its removal cannot reach it either: the broker ends it after a grace
    // period. The time counts from before the removal, so that this process
    // running late cannot make the grace look shorter.
    const pid_t silent = client.hostPid("sim:usb-rel-silent");
    ASSERT_GT(silent, 0);
    const auto removed = std::chrono::steady_clock::now();
    EXPECT_EQ(detach("sim:usb-rel-silent"), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone("sim:usb-rel-silent"); }, 60.0));
    EXPECT_GE(std::chrono::steady_clock::now() - removed, std::chrono::seconds(3)) << "ended within its grace period";
    EXPECT_TRUE(eventually([&] { return processEnded(silent); }));
}

TEST_F(Reliability, ASecondBrokerEndsAndClientsKeepTheFirst)
{
    attach("sim:usb-rel-second");
    const pid_t first = brokerPid();
    huemaro_test::SpawnedProcess second({CVDEVICED_PROGRAM});
    ASSERT_GT(second.pid(), 0);
    ASSERT_TRUE(eventually([&] { return second.exitCode().has_value(); }, 60.0));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(brokerPid(), first);
    expectAnswersThenDetach("sim:usb-rel-second");
}

TEST_F(Reliability, AKilledBrokerTakesItsHostsAlongAndTheClientStartsANewOne)
{
    const std::string path = "sim:usb-rel-restart";
    attach(path);
    const pid_t broker = brokerPid();
    const pid_t host = client.hostPid(path);
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(broker, SIGKILL), 0);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
    EXPECT_TRUE(eventually([&] { return processEnded(host); })) << "the host outlived its broker";
    ASSERT_TRUE(eventually([&] { return brokerPid() > 0 && brokerPid() != broker; })) << "no new broker";

    // The new broker knows only what is attached from now on.
    attach(path);
    expectAnswers(path);
    EXPECT_NE(client.hostPid(path), host);
    EXPECT_EQ(detach(path), kCVSuccess);
    ASSERT_TRUE(client.waitFor([&] { return client.gone(path); }));
}

} // namespace
