#include "RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include "cvdevice/CVLog.h"

namespace cvd {
namespace {

// Guards every timer's loop link and every loop's timer list, so that a timer
// can be invalidated from any thread while its loop fires timers.
std::mutex& timerLinkMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

struct LoopList {
    std::mutex mutex;
    std::set<RunLoop*> loops;
};

LoopList& loopList()
{
    static LoopList* list = new LoopList;
    return *list;
}

constexpr int kMaxTimerFiringsPerTurn = 10000;

} // namespace

void wakeAllRunLoops()
{
    LoopList& list = loopList();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (RunLoop* loop : list.loops)
        loop->wake();
}

// Removes the timer from its loop; the caller releases the loop's reference.
void unlinkTimer(TimerObject* timer)
{
    RunLoop* loop = timer->loop;
    if (!loop)
        return;
    auto& timers = loop->timers_;
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
    timer->loop = nullptr;
}

void invalidateTimer(TimerObject* timer)
{
    bool linked;
    {
        std::lock_guard<std::mutex> lock(timerLinkMutex());
        timer->valid = false;
        linked = timer->loop != nullptr;
        unlinkTimer(timer);
    }
    if (linked)
        releaseStored(timer);
}

RunLoop::RunLoop()
{
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        CVLogError("run loop: eventfd failed: %s\n", std::strerror(errno));
    LoopList& list = loopList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.loops.insert(this);
}

RunLoop::~RunLoop()
{
    {
        LoopList& list = loopList();
        std::lock_guard<std::mutex> lock(list.mutex);
        list.loops.erase(this);
    }
    std::vector<TimerObject*> timers;
    {
        std::lock_guard<std::mutex> lock(timerLinkMutex());
        timers.swap(timers_);
        for (TimerObject* timer : timers)
            timer->loop = nullptr;
    }
    for (TimerObject* timer : timers)
        releaseStored(timer);
    if (!sources_.empty())
        CVLogWarning("run loop destroyed with %zu sources that never ran\n", sources_.size());
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void RunLoop::wake()
{
    if (wakeFd_ < 0)
        return;
    uint64_t one = 1;
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written; // a full counter already means "woken"
}

bool RunLoop::enter()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (depth_ > 0 && owner_ != std::this_thread::get_id())
        return false;
    owner_ = std::this_thread::get_id();
    ++depth_;
    return true;
}

void RunLoop::leave()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (--depth_ == 0)
        owner_ = std::thread::id();
}

bool RunLoop::isCurrentThread() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return depth_ > 0 && owner_ == std::this_thread::get_id();
}

CVResult RunLoop::schedule(void (*callback)(void*), void* context)
{
    if (!callback)
        return setLastError(kCVErrorNullReference);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sources_.push_back({callback, context});
    }
    wake();
    return setLastError(kCVSuccess);
}

CVResult RunLoop::addFileDescriptor(int fd, CVRunLoopFileDescriptorCallback callback, void* context)
{
    if (fd < 0)
        return setLastError(kCVErrorInvalidArgument);
    if (!callback)
        return setLastError(kCVErrorNullReference);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watches_[fd] = {callback, context};
    }
    wake();
    return setLastError(kCVSuccess);
}

CVResult RunLoop::removeFileDescriptor(int fd)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return setLastError(watches_.erase(fd) ? kCVSuccess : kCVErrorNotFound);
}

CVResult RunLoop::addTimer(TimerObject* timer)
{
    {
        std::lock_guard<std::mutex> lock(timerLinkMutex());
        if (!timer->valid)
            return setLastError(kCVErrorInvalidArgument);
        if (timer->loop)
            return setLastError(kCVErrorBusy);
        timer->loop = this;
        timer->fireTime = CVClockGetCurrentTime() + timer->interval;
        timers_.push_back(timer);
    }
    retainStored(timer);
    wake();
    return setLastError(kCVSuccess);
}

int RunLoop::runSources()
{
    std::deque<Source> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(sources_);
    }
    for (const Source& source : batch)
        source.callback(source.context);
    return static_cast<int>(batch.size());
}

int RunLoop::runDueTimers()
{
    int fired = 0;
    const double now = CVClockGetCurrentTime();
    while (fired < kMaxTimerFiringsPerTurn) {
        TimerObject* due = nullptr;
        {
            std::lock_guard<std::mutex> lock(timerLinkMutex());
            for (TimerObject* timer : timers_)
                if (timer->fireTime <= now && (!due || timer->fireTime < due->fireTime))
                    due = timer;
            if (!due)
                break;
            retainStored(due); // kept alive through its callback
            if (due->repeats) {
                // Each missed period fires once, in order; a zero interval
                // fires once per turn.
                due->fireTime = due->interval > 0.0 ? due->fireTime + due->interval : now + 1e-9;
            } else {
                due->valid = false;
                unlinkTimer(due);
                releaseStored(due); // the loop's reference; ours remains
            }
        }
        due->callback(due, due->context);
        releaseStored(due);
        ++fired;
    }
    return fired;
}

int RunLoop::nextWait()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sources_.empty() || stopRequested_)
            return 0;
    }
    std::lock_guard<std::mutex> lock(timerLinkMutex());
    if (timers_.empty())
        return -1;
    double earliest = timers_.front()->fireTime;
    for (TimerObject* timer : timers_)
        earliest = std::min(earliest, timer->fireTime);
    double delay = earliest - CVClockGetCurrentTime();
    if (delay <= 0.0)
        return 0;
    if (CVClockIsVirtual())
        return -1; // virtual time moves only when a test advances it (which wakes us)
    return static_cast<int>(std::min(std::ceil(delay * 1000.0), 3600000.0));
}

int RunLoop::pollDescriptors(int waitMilliseconds)
{
    std::vector<pollfd> fds;
    std::map<int, Watch> watches;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watches = watches_;
    }
    fds.push_back({wakeFd_, POLLIN, 0});
    for (auto& entry : watches)
        fds.push_back({entry.first, POLLIN, 0});
    int ready = poll(fds.data(), fds.size(), waitMilliseconds);
    if (ready <= 0)
        return 0;
    if (fds[0].revents & POLLIN) {
        uint64_t count;
        ssize_t got = read(wakeFd_, &count, sizeof count);
        (void)got; // only draining matters
    }
    int ran = 0;
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        Watch watch;
        {
            // The watch may have been removed by an earlier callback of this turn.
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = watches_.find(fds[i].fd);
            if (it == watches_.end())
                continue;
            watch = it->second;
        }
        watch.callback(fds[i].fd, watch.context);
        ++ran;
    }
    return ran;
}

int RunLoop::turn(int waitMilliseconds)
{
    int ran = runSources();
    ran += runDueTimers();
    ran += pollDescriptors(ran > 0 ? 0 : waitMilliseconds);
    return ran;
}

CVResult RunLoop::run()
{
    if (!enter())
        return setLastError(kCVErrorBusy);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                break;
            }
        }
        turn(nextWait());
    }
    leave();
    return setLastError(kCVSuccess);
}

CVResult RunLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    wake();
    return setLastError(kCVSuccess);
}

int RunLoop::runOnce()
{
    if (!enter())
        return setLastError(kCVErrorBusy);
    int ran = turn(0);
    leave();
    return ran;
}

bool RunLoop::runUntil(bool (*predicate)(void*), void* context, double timeoutSeconds)
{
    if (!predicate || !enter()) {
        setLastError(predicate ? kCVErrorBusy : kCVErrorNullReference);
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    bool held = predicate(context);
    while (!held && std::chrono::steady_clock::now() < deadline) {
        int wait = nextWait();
        turn(wait < 0 || wait > 10 ? 10 : wait);
        held = predicate(context);
    }
    leave();
    return held;
}

} // namespace cvd

using namespace cvd;

extern "C" {

CVTypeID CVRunLoopGetTypeID(void)
{
    return kCVTypeIDRunLoop;
}

CFRunLoopRef CVRunLoopCreate(void)
{
    setLastError(kCVSuccess);
    return registerObject(new RunLoop, kCVTypeIDRunLoop);
}

CVResult CVRunLoopRun(CFRunLoopRef loop)
{
    auto* l = checked<RunLoop>(loop);
    return l ? l->run() : CVGetLastError();
}

CVResult CVRunLoopStop(CFRunLoopRef loop)
{
    auto* l = checked<RunLoop>(loop);
    return l ? l->stop() : CVGetLastError();
}

int CVRunLoopRunOnce(CFRunLoopRef loop)
{
    auto* l = checked<RunLoop>(loop);
    return l ? l->runOnce() : CVGetLastError();
}

bool CVRunLoopRunUntil(CFRunLoopRef loop, bool (*predicate)(void*), void* context, double timeoutSeconds)
{
    auto* l = checked<RunLoop>(loop);
    return l && l->runUntil(predicate, context, timeoutSeconds);
}

bool CVRunLoopIsCurrentThread(CFRunLoopRef loop)
{
    auto* l = checked<RunLoop>(loop);
    return l && l->isCurrentThread();
}

CVResult CFRunLoopScheduleSource(CFRunLoopRef loop, CFRunLoopSourceCallback callback, void* context)
{
    auto* l = checked<RunLoop>(loop);
    return l ? l->schedule(callback, context) : CVGetLastError();
}

CVResult CVRunLoopAddFileDescriptor(CFRunLoopRef loop, int fd, CVRunLoopFileDescriptorCallback callback, void* context)
{
    auto* l = checked<RunLoop>(loop);
    return l ? l->addFileDescriptor(fd, callback, context) : CVGetLastError();
}

CVResult CVRunLoopRemoveFileDescriptor(CFRunLoopRef loop, int fd)
{
    auto* l = checked<RunLoop>(loop);
    return l ? l->removeFileDescriptor(fd) : CVGetLastError();
}

CVTypeID CFRunLoopTimerGetTypeID(void)
{
    return kCVTypeIDRunLoopTimer;
}

CFRunLoopTimerRef CFRunLoopTimerCreate(double intervalSeconds, bool repeats, CFRunLoopTimerCallback callback,
                                       void* context)
{
    if (!callback) {
        setLastError(kCVErrorNullReference);
        return nullptr;
    }
    auto* t = new TimerObject;
    t->interval = intervalSeconds > 0.0 ? intervalSeconds : 0.0;
    t->repeats = repeats;
    t->callback = callback;
    t->context = context;
    setLastError(kCVSuccess);
    return registerObject(t, kCVTypeIDRunLoopTimer);
}

CVResult CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer)
{
    auto* l = checked<RunLoop>(loop);
    auto* t = l ? checked<TimerObject>(timer) : nullptr;
    return t ? l->addTimer(t) : CVGetLastError();
}

CVResult CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer)
{
    auto* t = checked<TimerObject>(timer);
    if (!t)
        return CVGetLastError();
    invalidateTimer(t);
    return setLastError(kCVSuccess);
}

bool CFRunLoopTimerIsValid(CFRunLoopTimerRef timer)
{
    auto* t = checked<TimerObject>(timer);
    if (!t)
        return false;
    std::lock_guard<std::mutex> lock(timerLinkMutex());
    return t->valid;
}

double CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer)
{
    auto* t = checked<TimerObject>(timer);
    return t ? t->interval : 0.0;
}

double CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer)
{
    auto* t = checked<TimerObject>(timer);
    if (!t)
        return 0.0;
    std::lock_guard<std::mutex> lock(timerLinkMutex());
    return t->valid && t->loop ? t->fireTime : 0.0;
}

} // extern "C"
