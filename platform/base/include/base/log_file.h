// Opening a log file, the one way every log of the suite reaches its file.
//
// The log is the program's own file at its own path: whatever else is found
// there (a symbolic link, leading anywhere or nowhere; a second name of another
// file; a FIFO, with a reader or without) is removed and a fresh file made in
// its place, so that what it led to is never emptied, grown or written, and the
// open never waits for a reader. A folder at the path stays an error (EISDIR).
#pragma once

#include <sys/types.h>

#include <string>

namespace hbase {

enum class LogStart {
    Empty, // an earlier run's lines go
    Append // they stay, and the new lines follow them
};

// A descriptor open for writing the log (close-on-exec), or -1 with errno set.
// A new file gets `mode` less the umask.
int openLogFile(const std::string& path, LogStart start, mode_t mode);

} // namespace hbase
