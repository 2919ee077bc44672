// tests/mock_colord.py as a process of the test: the desktop's colour daemon on
// the test's private system bus, whose devices and profiles the test reads back.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace test {

class MockColord {
public:
    ~MockColord() { stop(); }

    // Starts it, refusing the methods named, and waits until it owns its name.
    // Call through ASSERT_NO_FATAL_FAILURE.
    void start(const std::string& stateFile, const std::vector<std::string>& refused = {})
    {
        state_ = stateFile;
        std::vector<std::string> arguments{"/usr/bin/python3",
                                           HUEMARO_SOURCE_DIR "/platform/vireon/tests/mock_colord.py", stateFile};
        for (const std::string& method : refused) {
            arguments.push_back("--refuse");
            arguments.push_back(method);
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        // Its one line, read whole: it must not find the pipe closed while it writes.
        std::string line;
        char c = 0;
        while (spawned == 0 && line.size() < 16 && ::read(output[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        ::close(output[0]);
        ASSERT_EQ(spawned, 0);
        ASSERT_EQ(line, "ready") << "the mock colour daemon did not start";
    }

    void stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

    // {"devices": [{"path", "id", "properties": {...}, "profiles": [file names, default first]}],
    //  "profiles": [{"path", "id", "filename"}]}
    nlohmann::json state() const
    {
        std::ifstream in(state_, std::ios::binary);
        return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

private:
    std::string state_;
    pid_t pid_ = 0;
};

} // namespace test
