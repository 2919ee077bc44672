// An X server (Xvfb) of the test's own, for a test that must end its server
// or see it reset, which it cannot do to the one it runs under. The server
// picks a free display number itself ("-displayfd"), or takes the one it is
// given, and names it once it listens; it ends with this object at the latest.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "huemaro_test/SpawnedProcess.h"

namespace huemaro_test {

class PrivateXServer {
public:
    // arguments: Xvfb's own beyond the display's announcement and
    // "-nolisten tcp", such as {"-screen", "0", "1920x1080x24"}.
    // display: ":<number>" to take; none to take a free one. A display that
    // another server holds leaves this one unstarted.
    explicit PrivateXServer(const std::vector<std::string>& arguments, const std::string& display = std::string())
    {
        int announce[2];
        if (::pipe(announce) != 0)
            return;
        ::fcntl(announce[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> command{"Xvfb", "-displayfd", std::to_string(announce[1]), "-nolisten", "tcp"};
        if (!display.empty())
            command.insert(command.begin() + 1, display);
        command.insert(command.end(), arguments.begin(), arguments.end());
        process_.emplace(command);
        ::close(announce[1]);
        if (process_->pid() > 0)
            name_ = announcedDisplay(announce[0]);
        ::close(announce[0]);
    }

    // The server's display, ":<number>"; empty when it did not start.
    const std::string& name() const { return name_; }
    // Ends the server and waits until it has gone.
    void stop() { process_.reset(); }

private:
    // What the server writes once it listens: its display number and a line
    // end. Nothing when it ends or stays silent for a minute.
    static std::string announcedDisplay(int fd)
    {
        std::string number;
        pollfd ready{fd, POLLIN, 0};
        char c = 0;
        while (::poll(&ready, 1, 60000) == 1 && ::read(fd, &c, 1) == 1 && c != '\n')
            number += c;
        return number.empty() ? number : ":" + number;
    }

    std::optional<SpawnedProcess> process_;
    std::string name_;
};

} // namespace huemaro_test
