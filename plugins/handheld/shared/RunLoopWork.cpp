/*
 * Wraps a callable in a RemoteObjectPerformer subclass whose perform() runs it, then passes
 * ownership of that performer to RemoteObjectPerformer::schedule. The callable is moved, not
 * copied, on the way in.
 */
#include "RunLoopWork.h"

#include <memory>
#include <utility>

#include "CalvoraDevice/RemoteObjectPerformer.h"

namespace handheld {

namespace {

class WorkPerformer : public CalvoraDevice::RemoteObjectPerformer {
public:
    explicit WorkPerformer(std::function<void()> work)
        : mWork(std::move(work))
    {
    }
    void perform() override { mWork(); }

private:
    std::function<void()> mWork;
};

} // namespace

void performOnRunLoop(std::function<void()> work)
{
    CalvoraDevice::RemoteObjectPerformer::schedule(std::make_unique<WorkPerformer>(std::move(work)));
}

} // namespace handheld
