// The profile-building engine and the device framework's client side write
// their reasons (a failed build, a refused install, a lost instrument) through
// log hooks; this routes both into a program log while it lives, so that a
// failure leaves its reason beside the program's own lines.
#pragma once

inline namespace HuemaroApp {

class Logger;

class LibraryLogRoute {
public:
    explicit LibraryLogRoute(Logger* log);
    // Takes the hooks away: no line reaches the log after this returns.
    ~LibraryLogRoute();

    LibraryLogRoute(const LibraryLogRoute&) = delete;
    LibraryLogRoute& operator=(const LibraryLogRoute&) = delete;
};

} // namespace HuemaroApp
