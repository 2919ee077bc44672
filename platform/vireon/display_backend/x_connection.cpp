#include "display_backend/x_connection.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace vireon {

namespace {
// Xlib's error handler is process-wide: one trap at a time.
std::recursive_mutex trapMutex;
int trappedErrors = 0;

int recordError(Display*, XErrorEvent*)
{
    ++trappedErrors;
    return 0;
}
} // namespace

XConnection XConnection::open(std::string& message)
{
    XConnection connection;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        message = "no X server: DISPLAY is not set";
        return connection;
    }
    connection.display_ = XOpenDisplay(name);
    if (!connection.display_)
        message = std::string("cannot open the X display ") + name;
    return connection;
}

XConnection::XConnection(XConnection&& other) noexcept
    : display_(std::exchange(other.display_, nullptr))
{
}

XConnection& XConnection::operator=(XConnection&& other) noexcept
{
    if (this != &other) {
        if (display_)
            XCloseDisplay(display_);
        display_ = std::exchange(other.display_, nullptr);
    }
    return *this;
}

XConnection::~XConnection()
{
    if (display_)
        XCloseDisplay(display_);
}

XErrorTrap::XErrorTrap(Display* display)
    : display_(display)
{
    trapMutex.lock();
    XSync(display_, False);
    trappedErrors = 0;
    previous_ = XSetErrorHandler(recordError);
}

XErrorTrap::~XErrorTrap()
{
    XSync(display_, False);
    XSetErrorHandler(previous_);
    trapMutex.unlock();
}

bool XErrorTrap::failed()
{
    XSync(display_, False);
    return trappedErrors != 0;
}

} // namespace vireon
