// Round trip of one command, client -> plug-in -> client, through the broker
// (a plug-in host process per instrument) and through the in-process centre.
// Prints the median and 99th percentile of each; the goal is a median under
// 1 ms through the broker.
//   bench_cvdevice_roundtrip [count]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <cvdevice/CVDeviceFramework.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPath = "sim:usb-bench";

struct Client {
    CVDeviceCenterRef center = nullptr;
    int fd = -1;
    int answers = 0;
    bool connected = false;

    static void responded(void* context, CVDeviceCommandResponseRef) { ++static_cast<Client*>(context)->answers; }
    static void changed(void* context, CVDeviceRef device, int change)
    {
        static_cast<Client*>(context)->connected = change == kCVDeviceChangeUpdated && CVDeviceGetConnected(device);
    }

    explicit Client(CVDeviceCenterRef c)
        : center(c)
    {
        fd = CVDeviceCenterGetClientFileDescriptor(center);
        CVDeviceCenterRegisterDeviceObserver(center, this, CVConstStringCreateWithCString("EchoDevice"), changed);
        CVDeviceCenterRegisterCommandResponseObserver(center, this, CVConstStringCreateWithCString("EchoDevice"),
                                                      responded, false);
    }

    template <class Condition>
    bool waitFor(Condition condition, int milliseconds)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition()) {
            if (Clock::now() > deadline)
                return false;
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0)
                CVDeviceCenterDispatchClientCallbacks(center);
        }
        return true;
    }

    // Round-trip times in microseconds; empty when a command goes unanswered.
    std::vector<double> measure(int count)
    {
        CVDeviceRef device = CVDeviceCenterGetDeviceByPath(center, CVConstStringCreateWithCString(kPath));
        CVDeviceCommandRef command = CVDeviceCommandCreate(CVConstStringCreateWithCString("Echo"));
        CVDeviceCommandSetArgument(command, CVConstStringCreateWithCString("code"),
                                   CVConstStringCreateWithCString("0"));
        std::vector<double> times;
        for (int i = 0; i < count && device; ++i) {
            const int before = answers;
            const auto start = Clock::now();
            CVReceiptRef receipt = CVDeviceSendCommand(device, command);
            if (!receipt || !waitFor([&] { return answers > before; }, 5000)) {
                times.clear();
                break;
            }
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            CVRelease(receipt);
        }
        CVRelease(command);
        return times;
    }
};

void report(const char* what, std::vector<double> times, bool goal)
{
    if (times.empty()) {
        std::printf("%-12s no answers\n", what);
        return;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    std::printf("%-12s %6zu round trips  median %8.1f us  p99 %8.1f us", what, times.size(), median, p99);
    if (goal)
        std::printf("  (goal: median < 1000 us: %s)", median < 1000.0 ? "met" : "MISSED");
    std::printf("\n");
}

// In process: an echo server on its own centre and run-loop thread.
void echo(void*, CVDeviceCommandRef command)
{
    CVDeviceCommandResponseRef response = CVDeviceCommandResponseCreate(command);
    CVDeviceCommandResponsePost(response);
    CVRelease(response);
}

int inProcess(int count)
{
    CVDeviceCenterRef server = CVDeviceCenterGetDistributedCenter();
    CVStringRef path = CVConstStringCreateWithCString(kPath);
    CVStringRef name = CVConstStringCreateWithCString("EchoDevice");
    CVDeviceCenterRegisterSourceNameAsServer(server, path);
    CVDeviceCenterRegisterCommandObserver(server, nullptr, name, echo, 1);
    std::thread loop([&] { CVDeviceCenterRunLoop(server); });

    CVDeviceCenterRef center = CVDeviceCenterCreateWithProcessIdentifier(getpid() + 1000000);
    Client client(center);
    CVMutableDeviceRef record = CVDeviceCreate(name);
    CVDeviceSetPath(record, path);
    CVDeviceSetConnected(record, true);
    CVDevicePostStatus(record);
    client.waitFor([&] { return client.connected; }, 5000);
    client.measure(count / 10); // warm-up
    report("in process", client.measure(count), false);
    CVDeviceCenterStopRunLoop(server);
    loop.join();
    return 0;
}

// Through the broker: a child process is the client; the broker starts a host
// running the echo plug-in for the attached instrument.
void measureThroughBroker(int count)
{
    Client client(CVDeviceCenterGetDistributedCenter());
    CVMutableDictionaryRef description = CVDictionaryCreate();
    CVDictionarySetObjectForKey(description, kCVHardwarePath, CVConstStringCreateWithCString(kPath));
    CVDictionarySetObjectForKey(description, kCVHardwareDeviceClass, CVConstStringCreateWithCString("EchoClass"));
    CVResult attached = CVDeviceBrokerAttachHardware(description);
    CVRelease(description);
    if (attached != kCVSuccess || !client.waitFor([&] { return client.connected; }, 5000)) {
        std::printf("broker: the echo instrument did not come up (%d)\n", attached);
        return;
    }
    client.measure(count / 10);
    report("broker", client.measure(count), true);
}

// A client still alive would start a new broker once this one is stopped, so
// the client lives in a child process that has ended before the broker is
// stopped and its folder removed.
int throughBroker(int count)
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/cvdevice-bench.XXXXXX";
    char* folder = mkdtemp(pattern.data());
    if (!folder)
        return 1;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("CVDEVICE_TRANSPORT", "broker", 1);
    setenv("CVDEVICE_BROKER_PROGRAM", CVDEVICED_PROGRAM, 1);
    setenv("CVDEVICE_PLUGIN_PATH", ECHO_PLUGIN_DIR, 1);
    setenv("CVDEVICE_LOG_LEVEL", "3", 1);
    std::fflush(stdout);
    const pid_t client = fork();
    if (client == 0) {
        measureThroughBroker(count);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    if (client > 0)
        waitpid(client, &status, 0);

    std::ifstream lock(std::string(folder) + "/cvdeviced.lock");
    long pid = 0;
    if (lock >> pid && pid > 0) {
        const pid_t broker = static_cast<pid_t>(pid);
        kill(broker, SIGTERM);
        // The broker is no child of this process: wait until it is gone (it stops its hosts first).
        for (int waited = 0; waited < 500 && kill(broker, 0) == 0; ++waited)
            usleep(10000);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return client > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;
    // The distributed centre chooses its transport once per process: one process each.
    const pid_t child = fork();
    if (child == 0) {
        const int code = inProcess(count);
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return throughBroker(count);
}
