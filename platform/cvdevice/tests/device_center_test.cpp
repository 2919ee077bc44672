// The in-process device centre: a plug-in (server) on the distributed centre
// and two clients with their own process ids.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

using namespace cvtest;

namespace {

// Every test in this file serves, finds and sends to devices through this one path; the
// registration test at the end shows that paths are compared without regard to case.
const char* const kPath = "sim:usb-centre-1";

// The plug-in side: serves kPath as "vud3" and answers every command with the
// code given in its argument "code" (no answer for "Poll").
struct Server {
    // The plug-in side always lives on the shared distributed centre, which the fixture's pump
    // turns on the test thread.
    CVDeviceCenterRef center = CVDeviceCenterGetDistributedCenter();
    // The record is created once and reused for every post, so a test can change fields between
    // posts and see only those changes flagged.
    CVMutableDeviceRef record = nullptr;
    std::vector<std::string> commands;
    std::vector<int64_t> senders;
    std::vector<std::thread::id> threads;

    Server()
    {
        // The path is set as an attribute rather than with CVDeviceSetPath, so the first status
        // also reports an attribute change.
        record = CVDeviceCreate(S("vud3"));
        CVDeviceSetAttributeForKey(record, kCVDeviceAttributeDevicePath, S(kPath));
        EXPECT_EQ(CVDeviceCenterRegisterSourceNameAsServer(center, S(kPath)), kCVSuccess);
        EXPECT_EQ(CVDeviceCenterRegisterCommandObserver(center, this, S("vud3"), received, 1), kCVSuccess);
    }
    // Unregistration runs in the reverse order of the constructor, and the record is released
    // last.
    ~Server()
    {
        CVDeviceCenterUnregisterCommandObserver(center, this, S("vud3"));
        CVDeviceCenterUnregisterSourceNameAsServer(center, S(kPath));
        CVRelease(record);
    }

    // No response is built for "Poll". Any other command gets a response whose code is the integer
    // in its "code" argument, so a test sending code "13" later reads 13 from every client's
    // response.
    static void received(void* context, CVDeviceCommandRef command)
    {
        auto* self = static_cast<Server*>(context);
        std::string name = text(CVDeviceCommandGetCommandName(command));
        self->commands.push_back(name);
        self->senders.push_back(CVReceiptGetProcessID(CVDeviceCommandGetReceipt(command)));
        self->threads.push_back(std::this_thread::get_id());
        if (name == "Poll")
            return;
        Ref response(CVDeviceCommandResponseCreate(command));
        CVDeviceCommandResponseSetCode(
            response, static_cast<int32_t>(CVStringGetIntegerValue(CVDeviceCommandGetArgument(command, S("code")))));
        EXPECT_EQ(CVDeviceCommandResponsePost(response), kCVSuccess);
    }

    // A test that posts before any pump sees nothing at a client until the loops turn.
    void post() { ASSERT_EQ(CVDevicePostStatus(record), kCVSuccess); }
};

// One client: device and response observers for "vud3".
struct Client {
    // Each client has its own centre, created for a given process id. Receipts for commands it
    // sends carry that id as text, for example "1111".
    CVDeviceCenterRef center;
    std::vector<int> changes;
    std::vector<uint32_t> flags;
    std::vector<std::thread::id> threads;
    // Callbacks get a response they do not own. Each one is retained here so it can be checked
    // after pump returns, and all are released in the destructor.
    std::vector<CVTypeRef> responses; // retained
    // With allClients false, the client hears only responses to its own commands and responses
    // that carry no client receipt.
    explicit Client(int64_t pid, bool allClients = true)
        : center(CVDeviceCenterCreateWithProcessIdentifier(pid))
    {
        EXPECT_EQ(CVDeviceCenterRegisterDeviceObserver(center, this, S("vud3"), deviceChanged), kCVSuccess);
        EXPECT_EQ(CVDeviceCenterRegisterCommandResponseObserver(center, this, S("vud3"), responded, allClients),
                  kCVSuccess);
    }
    ~Client()
    {
        for (CVTypeRef response : responses)
            CVRelease(response);
        CVRelease(center);
    }
    // change is the kind of event (updated or removed), and flags is the device's change mask for
    // that status, kept side by side per call.
    static void deviceChanged(void* context, CVDeviceRef device, int change)
    {
        auto* self = static_cast<Client*>(context);
        self->changes.push_back(change);
        self->flags.push_back(CVDeviceGetChanges(device));
        self->threads.push_back(std::this_thread::get_id());
    }
    static void responded(void* context, CVDeviceCommandResponseRef response)
    {
        auto* self = static_cast<Client*>(context);
        self->responses.push_back(CVRetain(response));
        self->threads.push_back(std::this_thread::get_id());
    }
    // This returns null until a status for kPath has reached this centre, and again after the
    // server has left.
    CVDeviceRef device() const { return CVDeviceCenterGetDeviceByPath(center, S(kPath)); }
    // Code defaults to "0", so a plain send gets a response with code 0 from Server. The receipt
    // is returned to the caller, and every test here holds it in a Ref.
    CVReceiptRef send(const char* name, const char* code = "0")
    {
        Ref command(CVDeviceCommandCreate(S(name)));
        CVDeviceCommandSetArgument(command, S("code"), S(code));
        return CVDeviceSendCommand(device(), command);
    }
};

class DeviceCentre : public LeakCheckedTest {
protected:
    // The distributed centre forgets a departed server's device when it turns.
    void TearDown() override
    {
        // This must run before the base TearDown, or the removed device would still be held when
        // leaks are counted.
        pump({});
        LeakCheckedTest::TearDown();
    }

    // Turns every loop until nothing is left to do.
    void pump(std::initializer_list<Client*> clients)
    {
        // Each round turns the distributed centre once, then each given client centre, and adds up
        // the work they report. The loop stops on the first round where the total is 0. After 50
        // busy rounds the test fails rather than spinning forever.
        for (int round = 0; round < 50; ++round) {
            int ran = CVDeviceCenterRunLoopOnce(CVDeviceCenterGetDistributedCenter());
            for (Client* client : clients)
                ran += CVDeviceCenterRunLoopOnce(client->center);
            if (ran == 0)
                return;
        }
        ADD_FAILURE() << "loops never went idle";
    }
};

TEST_F(DeviceCentre, StatusChangesReachObserversWithTheRightFlags)
{
    // The client exists before the server, and the server sits in an inner scope, so leaving that
    // scope shows the client a removal.
    Client a(1111);
    {
        Server server;
        server.post();
        pump({&a});
        ASSERT_EQ(a.changes, std::vector<int>{kCVDeviceChangeUpdated});
        // The first status carries at least the calibration status and the path attribute set in
        // Server's constructor, so only those two bits are checked here.
        EXPECT_EQ(a.flags.back() & (kCVDeviceChangedCalibrationStatus | kCVDeviceChangedAttributes),
                  uint32_t(kCVDeviceChangedCalibrationStatus | kCVDeviceChangedAttributes));
        CVDeviceRef seen = a.device();
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(text(CVDeviceGetPath(seen)), kPath);

        struct Step {
            const char* what;
            std::function<void(CVMutableDeviceRef)> change;
            uint32_t flags;
        };
        const char* modes[] = {"SingleEmission"};
        Ref modeList(CVArrayCreateWithCStrings(modes, 1));
        // Every step changes one thing, posts, and expects exactly its own flag, which shows the
        // mask is rebuilt for each post and not accumulated. "nothing" still yields an Updated
        // event, with a mask of 0.
        const std::vector<Step> steps = {
            {"calibrated", [](CVMutableDeviceRef d) { CVDeviceSetCalibrationStatus(d, 1); },
             kCVDeviceChangedCalibrationStatus},
            {"mode", [](CVMutableDeviceRef d) { CVDeviceSetMode(d, S("SingleEmission")); }, kCVDeviceChangedMode},
            {"modes", [&](CVMutableDeviceRef d) { CVDeviceSetModes(d, modeList); }, kCVDeviceChangedModes},
            {"software", [](CVMutableDeviceRef d) { CVDeviceSetSoftwareMeasureAvailable(d, true); },
             kCVDeviceChangedSoftwareMeasurement},
            {"attribute", [](CVMutableDeviceRef d) { CVDeviceSetAttributeForKey(d, S("DisplayName"), S("x")); },
             kCVDeviceChangedAttributes},
            {"lock", [](CVMutableDeviceRef d) { CVDeviceSetLockHolder(d, S("1111")); }, kCVDeviceChangedLockHolder},
            {"nothing", [](CVMutableDeviceRef) {}, 0},
            {"calibrating and attribute removed",
             [](CVMutableDeviceRef d) {
                 // The status goes from 1 to -1 and DisplayName is cleared with null. Both are
                 // reported in a single post, and the shared device object ends with status -1.
                 CVDeviceSetCalibrationStatus(d, -1);
                 CVDeviceSetAttributeForKey(d, S("DisplayName"), nullptr);
             },
             kCVDeviceChangedCalibrationStatus | kCVDeviceChangedAttributes},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(server.record);
            server.post();
            pump({&a});
            EXPECT_EQ(a.changes.back(), kCVDeviceChangeUpdated);
            EXPECT_EQ(a.flags.back(), step.flags);
            EXPECT_EQ(a.device(), seen); // one device object per path
        }
        EXPECT_EQ(CVDeviceGetCalibrationStatus(seen), -1);
    }
    // The server left: its device is gone (change 2) and forgotten.
    pump({&a});
    // Removal is delivered only when the loops turn after the Server destructor has unregistered
    // the source.
    EXPECT_EQ(a.changes.back(), kCVDeviceChangeRemoved);
    EXPECT_EQ(a.device(), nullptr);
    Ref devices(CVDeviceCenterCopyDevicesWithName(a.center, S("vud3")));
    EXPECT_EQ(CVArrayGetCount(devices), 0u);
}

TEST_F(DeviceCentre, CommandReachesTheServerAndItsResponseEveryObserverWithTheSameReceipt)
{
    Server server;
    // Both clients ask for every client's responses, so the one response to a's command reaches
    // both.
    Client a(1111), b(2222);
    server.post();
    pump({&a, &b});

    Ref receipt(a.send("Measure", "13"));
    ASSERT_NE(receipt.get(), nullptr);
    EXPECT_EQ(text(CVReceiptGetProcessIdentifier(receipt)), "1111");
    EXPECT_TRUE(server.commands.empty()); // nothing runs before the loop turns
    pump({&a, &b});

    ASSERT_EQ(server.commands, std::vector<std::string>{"Measure"});
    EXPECT_EQ(server.senders, std::vector<int64_t>{1111});
    // The command observer runs inside pump on the test thread, not on a thread of its own.
    EXPECT_EQ(server.threads.front(), std::this_thread::get_id());
    for (Client* client : {&a, &b}) {
        ASSERT_EQ(client->responses.size(), 1u);
        CVDeviceCommandResponseRef response = client->responses.front();
        EXPECT_EQ(CVDeviceCommandResponseGetCode(response), 13);
        Ref command(CVDeviceCommandResponseCopyCommand(response));
        // Sending stamps the command with the same receipt that was returned to the sender, so any
        // observer can match a response back to its request.
        EXPECT_TRUE(CVEqual(CVDeviceCommandGetReceipt(command), receipt));
        // The command's device path and "Device" argument are filled in by sending through the
        // device, since send sets only "code".
        EXPECT_EQ(text(CVDeviceCommandGetDevicePath(command)), kPath);
        EXPECT_EQ(text(CVDeviceCommandGetArgument(command, S("Device"))), "vud3");
    }

    // The next send gets another receipt; the old one no longer matches.
    Ref second(b.send("Calibrate"));
    pump({&a, &b});
    EXPECT_FALSE(CVEqual(second, receipt));
    // The second command comes from b, so the server records b's process id.
    EXPECT_EQ(server.senders.back(), 2222);
    Ref answered(CVDeviceCommandResponseCopyCommand(a.responses.back()));
    // a did not send this command but still gets its response, which carries b's new receipt.
    EXPECT_TRUE(CVEqual(CVDeviceCommandGetReceipt(answered), second));
}

TEST_F(DeviceCentre, OwnResponsesOnlyWhenNotAskingForAllClients)
{
    Server server;
    // b registers its response observer with allClients false.
    Client a(1111), b(2222, false);
    server.post();
    pump({&a, &b});
    Ref fromA(a.send("Measure"));
    pump({&a, &b});
    EXPECT_EQ(a.responses.size(), 1u);
    EXPECT_TRUE(b.responses.empty());
    Ref fromB(b.send("Measure"));
    pump({&a, &b});
    EXPECT_EQ(b.responses.size(), 1u);

    // The device's own notification has no client receipt: everybody hears it.
    Ref notification(CVDeviceCommandCreate(kCVDeviceCommandBeginCalibrate));
    CVDeviceCommandSetDeviceName(notification, S("vud3"));
    CVDeviceCommandSetDevicePath(notification, S(kPath));
    Ref response(CVDeviceCommandResponseCreate(notification));
    EXPECT_EQ(CVDeviceCommandResponsePost(response), kCVSuccess);
    pump({&a, &b});
    // b's count goes to 2: its own response plus this notification. a's count goes to 3: its own
    // response, b's response and the notification.
    EXPECT_EQ(b.responses.size(), 2u);
    EXPECT_EQ(a.responses.size(), 3u);
}

TEST_F(DeviceCentre, AResponsePostedTwiceIsDeliveredOnce)
{
    Server server;
    Client a(1111);
    // This response is built by hand without a send. Only the device name routes it to the client.
    Ref command(CVDeviceCommandCreate(S("Prescan")));
    CVDeviceCommandSetDeviceName(command, S("vud3"));
    Ref response(CVDeviceCommandResponseCreate(command));
    CVDeviceCommandResponseSetCode(response, 23);
    EXPECT_EQ(CVDeviceCommandResponsePost(response), kCVSuccess);
    // The second post is refused, and the response stays marked as posted.
    EXPECT_EQ(CVDeviceCommandResponsePost(response), kCVErrorAlreadyPosted);
    EXPECT_TRUE(CVDeviceCommandResponseIsPosted(response));
    pump({&a});
    EXPECT_EQ(a.responses.size(), 1u);
}

TEST_F(DeviceCentre, APluginSendsToItsOwnRecord)
{
    Server server;
    // The command goes to the plug-in's own record, not to a device seen by a client.
    Ref command(CVDeviceCommandCreate(kCVDeviceCommandCalibrate));
    CVDeviceCommandSetArgument(command, kCVDeviceCommandArgSource, kCVDeviceCommandArgHardware);
    Ref receipt(CVDeviceSendCommand(server.record, command));
    ASSERT_NE(receipt.get(), nullptr);
    // Sending also writes the receipt into the command object itself.
    EXPECT_TRUE(CVEqual(CVDeviceCommandGetReceipt(command), receipt));
    pump({});
    ASSERT_EQ(server.commands, std::vector<std::string>{"Calibrate"});
    // The sender is the distributed centre in this process, so the receipt carries this process's
    // real id.
    EXPECT_EQ(server.senders.front(), static_cast<int64_t>(getpid()));
}

TEST_F(DeviceCentre, ACentreThatJoinsLaterSeesTheDevice)
{
    Server server;
    server.post();
    pump({});
    // This centre is created after the status was posted and handled, yet its first loop turn
    // still reports the device as updated.
    Client late(3333);
    pump({&late});
    EXPECT_EQ(late.changes, std::vector<int>{kCVDeviceChangeUpdated});
    EXPECT_NE(CVDeviceCenterGetDeviceByName(late.center, S("vud3")), nullptr);
}

TEST_F(DeviceCentre, AnObserverRegisteredLaterLearnsTheKnownDevices)
{
    Server server;
    Client a(1111);
    server.post();
    pump({&a});
    // This local observer is a second observer on a centre that already knows the device.
    struct Late {
        std::vector<uint32_t> flags;
        static void changed(void* context, CVDeviceRef device, int change)
        {
            EXPECT_EQ(change, kCVDeviceChangeUpdated);
            static_cast<Late*>(context)->flags.push_back(CVDeviceGetChanges(device));
        }
    } late;
    CVDeviceCenterRegisterDeviceObserver(a.center, &late, S("vud3"), Late::changed);
    // No device is named "other", so this registration yields no callback. Only the "vud3" one
    // does, which is why exactly one flag is expected.
    CVDeviceCenterRegisterDeviceObserver(a.center, &late, S("other"), Late::changed);
    pump({&a});
    ASSERT_EQ(late.flags.size(), 1u);
    EXPECT_TRUE(late.flags[0] & kCVDeviceChangedAttributes);
    EXPECT_EQ(a.changes.size(), 1u); // the first observer hears nothing again
    // Replaying the known device to the new observer leaves the device's change mask as the last
    // post set it.
    EXPECT_EQ(CVDeviceGetChanges(a.device()), a.flags.back());
    CVDeviceCenterUnregisterDeviceObserver(a.center, &late, S("vud3"));
    CVDeviceCenterUnregisterDeviceObserver(a.center, &late, S("other"));
}

TEST_F(DeviceCentre, ClientCallbacksRunOnTheThreadThatDispatches)
{
    Server server;
    Client a(1111);
    // Once this descriptor is taken, this centre's client callbacks wait to be dispatched by the
    // caller instead of running during pump.
    int fd = CVDeviceCenterGetClientFileDescriptor(a.center);
    ASSERT_GE(fd, 0);
    server.post();
    pump({&a});
    EXPECT_TRUE(a.changes.empty()); // waiting for the client, not run on the loop
    // Even the device lookup stays empty until the waiting callbacks have been dispatched.
    EXPECT_EQ(a.device(), nullptr);

    std::thread::id clientThread;
    std::thread client([&] {
        clientThread = std::this_thread::get_id();
        pollfd p{fd, POLLIN, 0};
        // The wait is at most 5000 ms for the descriptor to become readable. The dispatch then
        // reports one callback run, the Updated change.
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        EXPECT_EQ(CVDeviceCenterDispatchClientCallbacks(a.center), 1);
    });
    client.join();
    ASSERT_EQ(a.changes.size(), 1u);
    EXPECT_EQ(a.threads.front(), clientThread);
    EXPECT_NE(a.device(), nullptr);
    pollfd p{fd, POLLIN, 0};
    // A zero timeout checks that dispatching drained the descriptor, so it is no longer readable.
    EXPECT_EQ(poll(&p, 1, 0), 0); // nothing left to dispatch
}

// A plug-in turns its loop once after each post; the next command must wait
// until the observer has returned.
TEST_F(DeviceCentre, TurningTheLoopInsideAnObserverDoesNotNestCommands)
{
    struct Plugin {
        CVDeviceCenterRef center = CVDeviceCenterGetDistributedCenter();
        int depth = 0;
        int deepest = 0;
        int handled = 0;
        static void received(void* context, CVDeviceCommandRef command)
        {
            auto* self = static_cast<Plugin*>(context);
            // depth counts how many calls of this observer are active at once, and deepest keeps
            // its maximum. A value of 1 means no command was delivered during the loop turn inside
            // the observer.
            self->deepest = std::max(self->deepest, ++self->depth);
            Ref response(CVDeviceCommandResponseCreate(command));
            CVDeviceCommandResponsePost(response);
            // The loop is turned again while the observer is still running, with two more commands
            // queued behind this one.
            CVDeviceCenterRunLoopOnce(self->center);
            ++self->handled;
            --self->depth;
        }
    } plugin;
    CVDeviceCenterRegisterSourceNameAsServer(plugin.center, S("sim:nest"));
    CVDeviceCenterRegisterCommandObserver(plugin.center, &plugin, S("nest"), Plugin::received, 1);
    Client a(1111);
    Ref record(CVDeviceCreate(S("nest")));
    // Here the path is set with CVDeviceSetPath rather than as an attribute, and it must equal the
    // source name registered above for the post to be accepted.
    CVDeviceSetPath(record, S("sim:nest"));
    CVDevicePostStatus(record);
    pump({&a});
    CVDeviceRef device = CVDeviceCenterGetDeviceByPath(a.center, S("sim:nest"));
    ASSERT_NE(device, nullptr);
    // Three commands are queued before any loop turns, and each receipt is released at the end of
    // its iteration.
    for (int i = 0; i < 3; ++i) {
        Ref command(CVDeviceCommandCreate(S("Status")));
        Ref receipt(CVDeviceSendCommand(device, command));
    }
    pump({&a});
    EXPECT_EQ(plugin.handled, 3);
    EXPECT_EQ(plugin.deepest, 1);
    CVDeviceCenterUnregisterCommandObserver(plugin.center, &plugin, S("nest"));
    CVDeviceCenterUnregisterSourceNameAsServer(plugin.center, S("sim:nest"));
}

// A worker hands its response to the loop thread and waits until it is posted.
TEST_F(DeviceCentre, AWorkerHandsItsResponseToTheLoopThread)
{
    Server server;
    Client a(1111);
    CFRunLoopRef loop = CVDeviceCenterGetRunLoop(server.center);
    struct Handover {
        // The response is created below without Ref, so it is released by hand at the end of the
        // test.
        CVDeviceCommandResponseRef response;
        std::thread::id postedOn;
        std::mutex mutex;
        std::condition_variable done;
        bool posted = false;
    } handover;
    Ref command(CVDeviceCommandCreate(S("Measure")));
    CVDeviceCommandSetDeviceName(command, S("vud3"));
    handover.response = CVDeviceCommandResponseCreate(command);

    // CVDeviceCenterRunLoop blocks this thread, running the server's loop until
    // CVDeviceCenterStopRunLoop is called.
    std::thread loopThread([&] { CVDeviceCenterRunLoop(server.center); });
    std::thread worker([&] {
        CFRunLoopScheduleSource(
            loop,
            [](void* context) {
                auto* h = static_cast<Handover*>(context);
                CVDeviceCommandResponsePost(h->response);
                std::lock_guard<std::mutex> lock(h->mutex);
                h->postedOn = std::this_thread::get_id();
                h->posted = true;
                h->done.notify_all();
            },
            &handover);
        std::unique_lock<std::mutex> lock(handover.mutex);
        // The predicate guards against spurious wakeups and against the source having already run
        // before the wait began.
        handover.done.wait(lock, [&] { return handover.posted; });
    });
    worker.join();
    CVDeviceCenterStopRunLoop(server.center);
    // The id is taken before join, because a joined std::thread reports a default id.
    std::thread::id loopId = loopThread.get_id();
    loopThread.join();
    EXPECT_EQ(handover.postedOn, loopId);
    // The response posted on the loop thread still reaches the client only when its centre turns
    // here.
    pump({&a});
    EXPECT_EQ(a.responses.size(), 1u);
    CVRelease(handover.response);
}

TEST_F(DeviceCentre, PollingTimerOnTheCentresLoopRunsInVirtualTime)
{
    // Virtual time starts at 0 s, and timers fire only when the clock is advanced and the loop is
    // turned.
    CVClockUseVirtualTime(0.0);
    int polls = 0;
    Ref poller(CFRunLoopTimerCreate(
        3.0, true, [](CFRunLoopTimerRef, void* context) { ++*static_cast<int*>(context); }, &polls));
    CFRunLoopRef loop = CVDeviceCenterGetRunLoop(CVDeviceCenterGetDistributedCenter());
    ASSERT_EQ(CFRunLoopAddTimer(loop, poller), kCVSuccess);
    // A client lock of 30 s, restarted by the holder after 20 s, runs out 30 s later.
    bool lockExpired = false;
    auto expire = [](CFRunLoopTimerRef, void* context) { *static_cast<bool*>(context) = true; };
    Ref lock(CFRunLoopTimerCreate(30.0, false, expire, &lockExpired));
    CFRunLoopAddTimer(loop, lock);
    CVClockAdvanceVirtualTime(20.0);
    pump({});
    // At 20 s the first lock timer, due at 30 s, is cancelled. Its replacement is due at 20 + 30 =
    // 50 s, so it has not fired at 49 s and has fired at 50 s.
    CFRunLoopTimerInvalidate(lock);
    Ref restarted(CFRunLoopTimerCreate(30.0, false, expire, &lockExpired));
    CFRunLoopAddTimer(loop, restarted);
    CVClockAdvanceVirtualTime(29.0);
    pump({});
    EXPECT_FALSE(lockExpired);
    CVClockAdvanceVirtualTime(1.0);
    pump({});
    EXPECT_TRUE(lockExpired);
    EXPECT_EQ(polls, 16); // every 3 s of the 50 s
    CFRunLoopTimerInvalidate(poller);
    // The clock is returned to system time so that later tests are not left on the virtual clock.
    CVClockUseSystemTime();
}

TEST_F(DeviceCentre, BadRequestsAreRefused)
{
    {
        // A record without a path, while no source is served, cannot send.
        Ref command(CVDeviceCommandCreate(S("Measure")));
        Ref pathless(CVDeviceCreate(S("x")));
        EXPECT_EQ(CVDeviceSendCommand(pathless, command), nullptr);
        EXPECT_EQ(CVGetLastError(), kCVErrorInvalidArgument);
    }
    Server server;
    Client a(1111);
    Ref other(CVDeviceCenterCreateWithProcessIdentifier(4444));
    // Source names are compared without regard to case, so the upper-case spelling of kPath is
    // already taken by the server.
    EXPECT_EQ(CVDeviceCenterRegisterSourceNameAsServer(other, S("SIM:USB-CENTRE-1")), kCVErrorBusy);
    // Process id 0 is refused, and no centre is created.
    EXPECT_EQ(CVDeviceCenterCreateWithProcessIdentifier(0), nullptr);

    Ref nameless(CVDeviceCreate(nullptr));
    EXPECT_EQ(CVDevicePostStatus(nameless), kCVErrorInvalidArgument);
    Ref unserved(CVDeviceCreate(S("vud3")));
    CVDeviceSetPath(unserved, S("sim:nowhere"));
    // Posting needs a device name, and a path that some server has registered.
    EXPECT_EQ(CVDevicePostStatus(unserved), kCVErrorNotFound);

    Ref command(CVDeviceCommandCreate(S("Measure")));
    // Unlike the pathless case, a send to an unserved path still returns a receipt, but the last
    // error is set to not found.
    Ref lost(CVDeviceSendCommand(unserved, command));
    EXPECT_NE(lost.get(), nullptr);
    EXPECT_EQ(CVGetLastError(), kCVErrorNotFound);

    // An empty device name is refused. The fixture pointer is only used as the observer context.
    EXPECT_EQ(CVDeviceCenterRegisterDeviceObserver(a.center, this, S(""), Client::deviceChanged),
              kCVErrorInvalidArgument);
    EXPECT_EQ(CVDeviceCenterRegisterCommandObserver(a.center, this, S("vud3"), nullptr, 1), kCVErrorNullReference);
    EXPECT_EQ(CVDeviceCenterUnregisterCommandResponseObserver(a.center, this, S("vud3")), kCVErrorNotFound);
    // Passing a command object where a centre is expected returns a wrong-type error instead of
    // running anything.
    EXPECT_EQ(CVDeviceCenterRunLoopOnce(command), kCVErrorWrongType);
    pump({&a});
}

} // namespace
