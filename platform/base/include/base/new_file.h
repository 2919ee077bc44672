// Making a file that was not there, whole and durable, or not at all.
//
// The promises:
// - the file is created exclusively: whatever is at the name already (a
//   file, a link, a folder) is neither opened nor replaced, and the answer is
//   EEXIST;
// - every byte is written (short writes and EINTR are retried), the mode is
//   set, the file is fsync'ed, then its folder, so that the file and its name
//   survive a crash;
// - on any failure the file is removed again: nothing made is left behind.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace hbase {

// Makes `path` a new file with the content that `write` puts into it (the
// descriptor stays the caller's to use, not to close; `write` answers false
// on failure, with errno set where it can). The mode is `mode` when given,
// else that of a new file under the umask (0666 & ~umask). 0, or the errno
// value of the step that failed.
int createFileWith(const std::string& path, const std::function<bool(int fd)>& write,
                   std::optional<mode_t> mode = std::nullopt);

} // namespace hbase
