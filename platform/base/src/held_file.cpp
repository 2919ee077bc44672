#include "base/held_file.h"

#include "path_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace hbase {

namespace {

// The X's at the end of a pattern that mkstemp replaces.
constexpr size_t kUniqueLength = 6;

// The characters mkstemp puts in place of the X's.
bool isUniqueCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isMadeFrom(std::string_view name, std::string_view pattern)
{
    if (pattern.size() <= kUniqueLength || name.size() != pattern.size())
        return false;
    const size_t fixed = pattern.size() - kUniqueLength;
    return name.substr(0, fixed) == pattern.substr(0, fixed)
           && std::all_of(name.begin() + fixed, name.end(), isUniqueCharacter);
}

// The file at `name` in the folder, open and locked, when nobody holds it: a
// regular file of this user with one link, still the file at that name once
// its lock is taken. -1 otherwise. Opening never follows a link nor waits on
// a FIFO.
int lockUnheld(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() && opened.st_nlink == 1
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && isSameFile(named, opened))
        return fd;
    ::close(fd);
    return -1;
}

// Removes the file while it is held here, then lets it go.
void removeHeld(int folder, const std::string& name, int fd)
{
    ::unlinkat(folder, name.c_str(), 0);
    ::close(fd);
}

// The folder's names as they stand now: read from its start again.
std::vector<std::string> namesIn(DIR* dir)
{
    ::rewinddir(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    return names;
}

// Removes what the maker of the held leftover `name` made beside it.
void removeCompanions(DIR* dir, const std::string& name)
{
    const int folder = ::dirfd(dir);
    const std::string prefix = name + '.';
    for (const std::string& companion : namesIn(dir)) {
        if (companion.size() <= prefix.size() || companion.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (const int held = lockUnheld(folder, companion.c_str()); held >= 0)
            removeHeld(folder, companion, held);
    }
}

} // namespace

int createHeldFile(const std::string& pattern, std::string& path)
{
    // A cleaner may lock and remove the new file between its creation and
    // its lock; the name, checked once the lock is held, still leads to the
    // file held, or a fresh file is made. (The file held keeps its inode
    // number while open, so no other file can show it.) The bound stops a
    // file system on which a name and its open file never show the same
    // numbers.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        path = pattern;
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        int locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR)
            locked = ::flock(fd, LOCK_EX);
        struct stat held {};
        struct stat named {};
        if (locked != 0
            || (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_nlink > 0
                && isSameFile(named, held)))
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void removeUnheldFiles(const std::string& pattern, Companions companions)
{
    DIR* dir = ::opendir(folderOf(pattern).c_str());
    if (!dir)
        return;
    const int folder = ::dirfd(dir);
    const std::vector<std::string> names = namesIn(dir);
    for (const std::string& name : names) {
        if (!isMadeFrom(name, nameOf(pattern)))
            continue;
        const int fd = lockUnheld(folder, name.c_str());
        if (fd < 0)
            continue;
        // Held here, its maker is gone: what it made beside it is left over
        // too, and is listed only now, since the maker may have made it after
        // the listing above and before its end.
        if (companions == Companions::Remove)
            removeCompanions(dir, name);
        removeHeld(folder, name, fd);
    }
    ::closedir(dir);
}

} // namespace hbase
