// Sends Qt's debug, info and warning messages (our own and Qt's, QML errors
// included) into a program log while it lives, as well as on to the handler
// that was there before (the standard error stream). A message that carries
// its source position becomes an error line when it is a warning or worse;
// the others become info lines.
#pragma once

class LogSink;

class QtMessageRoute {
public:
    explicit QtMessageRoute(LogSink* log);
    // Puts the previous handler back: no message reaches the log after this.
    ~QtMessageRoute();

    QtMessageRoute(const QtMessageRoute&) = delete;
    QtMessageRoute& operator=(const QtMessageRoute&) = delete;
};
