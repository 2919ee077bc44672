#include "simkit/screen_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace simkit {

namespace {

// The sensor sees a square of 9 x 9 pixels.
constexpr int kHalfSide = 4;
// Changes kept: a reading looks back over the last few only.
constexpr size_t kKeptChanges = 32;
// How long a question for the time may wait for the server.
constexpr auto kAnswerTime = std::chrono::seconds(10);

uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & (1ul << shift)))
        ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<uint8_t>((((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
}

// Xlib ends a process whose X server went away with exit(), on the thread
// that noticed, a watch's own as a rule: static destruction would then reach
// that watch, which cannot join itself, while the process's other threads run
// on. The server is gone for good, so the process ends at once instead. Its
// status says that nothing failed but the session, so that whoever runs it
// may start it again for the next one: the instrument is still there.
constexpr int kServerLostStatus = EX_TEMPFAIL;

struct WatchedServers {
    std::mutex mutex;
    std::set<Display*> connections;
    XIOErrorHandler othersLost = nullptr; // the handler for every other connection
};
// Outlives the watches, which are made later.
WatchedServers watchedServers;

int serverLost(Display* display)
{
    XIOErrorHandler othersLost;
    bool watched;
    {
        std::lock_guard<std::mutex> lock(watchedServers.mutex);
        othersLost = watchedServers.othersLost;
        watched = watchedServers.connections.count(display) != 0;
    }
    if (!watched)
        return othersLost(display);
    std::fprintf(stderr, "simulated instrument: the X server %s went away; the process ends\n", DisplayString(display));
    _exit(kServerLostStatus);
}

void watchServer(Display* display)
{
    std::lock_guard<std::mutex> lock(watchedServers.mutex);
    if (!watchedServers.othersLost)
        watchedServers.othersLost = XSetIOErrorHandler(serverLost);
    watchedServers.connections.insert(display);
}

void forgetServer(Display* display)
{
    std::lock_guard<std::mutex> lock(watchedServers.mutex);
    watchedServers.connections.erase(display);
}

} // namespace

struct ScreenWatch::Connection {
    Display* display = nullptr;
    Damage damage = 0;
    int damageEvent = 0;
    Window clock = 0; // an unmapped window whose property changes tell the time
    Atom tick = 0;
    int wakeFd = -1;

    ~Connection()
    {
        if (display) {
            forgetServer(display);
            if (damage)
                XDamageDestroy(display, damage);
            if (clock)
                XDestroyWindow(display, clock);
            XCloseDisplay(display);
        }
        if (wakeFd >= 0)
            close(wakeFd);
    }

    // Appends nothing to the clock's property: the server answers with its time.
    void askTime() const
    {
        XChangeProperty(display, clock, tick, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XFlush(display);
    }

    std::vector<Rgb> pixels(int left, int top, int right, int bottom) const
    {
        std::vector<Rgb> read;
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(right - left + 1),
                      static_cast<unsigned>(bottom - top + 1), AllPlanes, ZPixmap);
        if (!image)
            return read;
        for (int row = 0; row <= bottom - top; ++row) {
            for (int column = 0; column <= right - left; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                read.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                channel(pixel, image->blue_mask)});
            }
        }
        XDestroyImage(image);
        return read;
    }
};

std::shared_ptr<ScreenWatch> ScreenWatch::around(int x, int y)
{
    static std::mutex made;
    static std::map<std::pair<int, int>, std::shared_ptr<ScreenWatch>> watches;
    std::lock_guard<std::mutex> lock(made);
    auto found = watches.find({x, y});
    if (found != watches.end())
        return found->second;

    XInitThreads();
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (!connection->display)
        return nullptr;
    Display* display = connection->display;
    watchServer(display);
    int damageError = 0;
    if (!XDamageQueryExtension(display, &connection->damageEvent, &damageError))
        return nullptr;
    connection->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (connection->wakeFd < 0)
        return nullptr;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    connection->clock = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                      CWEventMask, &attributes);
    connection->tick = XInternAtom(display, "HUEMARO_SIM_SCREEN_WATCH", False);
    connection->damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
    std::shared_ptr<ScreenWatch> watch(new ScreenWatch(std::move(connection), x, y));
    watches[{x, y}] = watch;
    return watch;
}

ScreenWatch::ScreenWatch(std::unique_ptr<Connection> connection, int x_, int y_)
    : x(std::move(connection))
    , left(std::max(0, x_ - kHalfSide))
    , top(std::max(0, y_ - kHalfSide))
    , right(std::min(DisplayWidth(x->display, DefaultScreen(x->display)) - 1, x_ + kHalfSide))
    , bottom(std::min(DisplayHeight(x->display, DefaultScreen(x->display)) - 1, y_ + kHalfSide))
{
    // What the screen shows at the start counts as settled.
    x->askTime();
    XEvent event;
    XWindowEvent(x->display, x->clock, PropertyChangeMask, &event);
    history.push_back({static_cast<uint32_t>(event.xproperty.time), x->pixels(left, top, right, bottom)});
    thread = std::thread([this] { run(); });
}

ScreenWatch::~ScreenWatch()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake();
    thread.join();
}

void ScreenWatch::wake() const
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(x->wakeFd, &one, sizeof one);
}

void ScreenWatch::run()
{
    Display* display = x->display;
    const int damageNotify = x->damageEvent + XDamageNotify;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                const XRectangle& area = damage.area;
                if (area.x <= right && area.y <= bottom && area.x + area.width > left && area.y + area.height > top)
                    drawn(static_cast<uint32_t>(damage.timestamp));
            } else if (event.type == PropertyNotify && event.xproperty.window == x->clock) {
                std::lock_guard<std::mutex> lock(mutex);
                serverTime = static_cast<uint32_t>(event.xproperty.time);
                answered.notify_all();
            }
        }
        bool ask = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                return;
            ask = std::exchange(timeWanted, false);
        }
        if (ask) {
            x->askTime();
            // Xlib may read the answer into its queue while it sends the
            // question, and a queued event never wakes the poll below.
            continue;
        }
        // Every change arrives on the connection and every question through
        // the wake descriptor, so the wait needs no timeout.
        pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {x->wakeFd, POLLIN, 0}};
        poll(watched, 2, -1);
        if (watched[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(x->wakeFd, &count, sizeof count);
        }
    }
}

void ScreenWatch::drawn(uint32_t serverMs)
{
    std::vector<Rgb> now = x->pixels(left, top, right, bottom);
    std::lock_guard<std::mutex> lock(mutex);
    if (now.empty() || now == history.back().pixels)
        return;
    history.push_back({serverMs, std::move(now)});
    if (history.size() > kKeptChanges)
        history.erase(history.begin());
}

std::optional<uint32_t> ScreenWatch::now()
{
    std::lock_guard<std::mutex> one(asking);
    std::unique_lock<std::mutex> lock(mutex);
    serverTime.reset();
    timeWanted = true;
    wake();
    if (!answered.wait_for(lock, kAnswerTime, [this] { return serverTime.has_value(); }))
        return std::nullopt;
    return serverTime;
}

std::vector<ScreenWatch::Change> ScreenWatch::changes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return history;
}

} // namespace simkit
