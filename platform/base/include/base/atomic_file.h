// Replacing a file so that a reader sees the old bytes or the new ones, never a
// mixture, and a crash leaves one of the two on disk; and making a new file
// whole or not at all.
//
// The promises, each kept by every call here:
// - the new bytes go to a temporary file beside the target, with a name that
//   mkstemp makes unique (writers of the same target never share one), held
//   locked (flock, where the file system has locks) by its writer from before
//   its first byte until after its rename or removal, so that
//   removeLeftoverTemporaries never takes a live writer's temporary;
// - every byte is written (short writes and EINTR are retried), the file is
//   fsync'ed, then renamed over the target, and the folder is fsync'ed so that
//   the rename itself survives a crash;
// - the mode is the caller's when given, else the replaced file's, else that of
//   a new file under the umask (0666 & ~umask);
// - on any failure before the rename the target is untouched and no
//   temporary is left behind; a failed close or folder sync after the rename
//   is reported although the new content is then in place.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hbase {

struct ReplaceOptions {
    std::optional<mode_t> mode; // permission bits of the new file; see above when unset
};

// The name of a temporary beside the target: a dot (hidden, so that a folder's
// listing passes it by), the target's name and this suffix, whose X's mkstemp
// turns into letters and digits. The suite's own marker in it keeps it apart
// from the names users and other tools give their copies of the target.
inline constexpr std::string_view kTemporarySuffix = ".huemaro-XXXXXX";

// Writes `bytes` as the new content of `path`. 0, or the errno value of the step that failed.
int replaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// The same with the content written by `write` into the open temporary file
// (the descriptor stays the caller's to use, not to close); `write` answers
// false on failure, with errno set where it can.
int replaceFileWith(const std::string& path, const std::function<bool(int fd)>& write,
                    const ReplaceOptions& options = {});

// Makes `path` a new file, whole and synced or not at all, with the content
// that `write` puts into it (as above): created exclusively, so that whatever
// is at the name already (a file, a link, dangling or not, a folder) is
// neither opened nor replaced (EEXIST); made with its mode, before its first
// byte; every byte written, the file and its folder fsync'ed; on any failure
// the file made is removed again, and only that file (whatever has taken its
// name meanwhile stays). The mode is exactly `mode` when given, else that of a
// new file under the umask. 0, or the errno value of the step that failed.
int createFileWith(const std::string& path, const std::function<bool(int fd)>& write,
                   std::optional<mode_t> mode = std::nullopt);

// Removes the temporaries that replacements of `path` left behind when their
// process was killed: regular files of this user, of one link, named exactly
// as above, that no writer holds (base/held_file.h). Nothing else is touched
// (a file of another name, a link, a folder or a FIFO at such a name); a
// leftover that cannot be removed stays, for the next call to try again.
void removeLeftoverTemporaries(const std::string& path);

// Writes all of `size` bytes to a file descriptor, retrying short writes and
// EINTR. False (errno set) on failure.
bool writeAll(int fd, const void* bytes, size_t size);

} // namespace hbase
