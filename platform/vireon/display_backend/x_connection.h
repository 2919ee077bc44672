// An owned Xlib connection and a trap for the X errors of a few requests.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace vireon {

class XConnection {
public:
    // The server of $DISPLAY; an empty connection with a message when it cannot be opened.
    static XConnection open(std::string& message);

    XConnection() = default;
    XConnection(XConnection&& other) noexcept;
    XConnection& operator=(XConnection&& other) noexcept;
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    ~XConnection();

    Display* get() const { return display_; }

private:
    Display* display_ = nullptr;
};

// While it lives, X errors of the connection are recorded instead of ending the
// process; failed() waits for the server to answer every request sent so far.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    bool failed();

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

} // namespace vireon
