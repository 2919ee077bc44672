/*
 * Derives and changes paths as plain text: lexicalFullPath makes a path absolute against the
 * current directory and resolves "." and ".." without consulting the file system, and nxoFullPath
 * and nxoMirrorFolder build on it. Folder creation goes to hbase::makeFolders, and removal climbs
 * parent by parent with rmdir. Text results reach the caller's buffer through copyOut, so a result
 * that does not fit returns the copy error.
 */
#include "foundation/NxoFolders.h"

#include "base/folders.h"

#include "foundation/NxoFileOps.h"
#include "foundation/NxoPath.h"
#include "foundation/NxoText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A lone "/" is kept: "/a//" becomes "/a", and "/" stays "/".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The parent of a path, or "" when it has no separator to cut at.
std::string parentOf(const std::string& path)
{
    // "/a/b" gives "/a", "/a" gives "/", and "a" gives "".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string currentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string();
}

// Example with current directory "/home/u": "../x/./y" becomes "/home/u/../x/./y", whose parts
// leave home, x and y, so the result is "/home/x/y". A ".." at the root is dropped, and links are
// not resolved, so ".." after a link goes to its text parent.
std::string lexicalFullPath(const std::string& path)
{
    std::string absolute = path;
    if (path.empty() || path[0] != '/') {
        const std::string cwd = currentDirectory();
        if (cwd.empty())
            return path;
        absolute = cwd + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t at = 0;
    // Running until at reaches size handles the last part; a trailing "/" or a "//" yields empty
    // parts, which are skipped.
    while (at <= absolute.size()) {
        std::size_t next = absolute.find('/', at);
        if (next == std::string::npos)
            next = absolute.size();
        const std::string part = absolute.substr(at, next - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    std::string full;
    for (const std::string& part : parts)
        full += "/" + part;
    return full.empty() ? std::string("/") : full;
}

NxoErr copyOut(const std::string& text, char* destination, std::size_t size)
{
    return nxoStrCopy(destination, size, text.c_str());
}

} // namespace

int nxoCreateFolders(const char* path)
{
    if (path == nullptr || *path == '\0' || std::strlen(path) >= PATH_MAX)
        return -1;
    return hbase::makeFolders(withoutTrailingSlashes(path), 0777) == 0 ? 0 : -1;
}

NxoErr nxoRemoveEmptyFolders(const char* path, const char* root)
{
    if (path == nullptr || root == nullptr)
        return nxoErrBadArgument;
    std::string current = withoutTrailingSlashes(path);
    if (!nxoFileExists(current.c_str()))
        current = parentOf(current);
    const std::size_t rootLength = std::strlen(root);
    // Only lengths are compared, not prefixes, and the climb stops at the first rmdir that fails,
    // as on a non-empty folder. With root "/data", a missing "/data/a/b/f" removes "/data/a/b" and
    // then "/data/a" while they are empty, and stops at "/data" (5 characters, not above 5).
    while (current.size() > rootLength && rmdir(current.c_str()) == 0)
        current = parentOf(current);
    return nxoNoErr;
}

NxoErr nxoFullPath(const char* path, char* destination, std::size_t size)
{
    if (path == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    return copyOut(lexicalFullPath(path), destination, size);
}

NxoErr nxoMirrorFolder(const char* file, const char* base, char* destination, std::size_t size, const char* targetRoot)
{
    if (file == nullptr || base == nullptr || destination == nullptr || targetRoot == nullptr)
        return nxoErrBadArgument;
    const std::string fullFile = lexicalFullPath(file);
    const std::string fullBase = withoutTrailingSlashes(lexicalFullPath(base));
    // Below the base means at a separator: /data/x lies below /data, /database/x does not.
    const bool below = fullFile.size() > fullBase.size() && fullFile.compare(0, fullBase.size(), fullBase) == 0
                       && (fullBase == "/" || fullFile[fullBase.size()] == '/');
    if (!below)
        return nxoErrBadArgument;
    // Example: file "/data/in/a/b.tif", base "/data/in" and targetRoot "/out/" give rest
    // "/a/b.tif" and target "/out/a"; a file directly in base gives "/out".
    const std::string rest = fullFile.substr(fullBase == "/" ? 0 : fullBase.size());
    const std::string target = withoutTrailingSlashes(targetRoot) + rest.substr(0, rest.find_last_of('/'));
    if (const NxoErr err = copyOut(target, destination, size))
        return err;
    // The creation result is ignored and success means the folder exists afterwards, so a folder
    // that already existed passes, and destination holds the target even when the OS error is
    // returned.
    nxoCreateFolders(target.c_str());
    return isFolder(target) ? nxoNoErr : nxoErrOSService;
}

int nxoIsInFolder(const char* path, const char* folder)
{
    if (path == nullptr || folder == nullptr || *folder == '\0')
        return 0;
    const std::size_t n = std::strlen(folder);
    return std::strlen(path) > n && nxoCompareNoCaseN(path, folder, n) == 0 && path[n] == '/';
}

NxoErr nxoJoinPath(char* destination, std::size_t size, const char* folder, const char* name)
{
    if (destination == nullptr || folder == nullptr || name == nullptr)
        return nxoErrBadArgument;
    std::string joined = folder;
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    joined += name;
    return copyOut(joined, destination, size);
}

NxoErr nxoFolderOfPath(const char* path, char* destination, std::size_t size)
{
    if (path == nullptr || destination == nullptr)
        return nxoErrBadArgument;
    const std::string text = path;
    const std::size_t slash = text.find_last_of('/');
    // "/x/y.tif" gives "/x/", and "y.tif" gives "".
    return copyOut(slash == std::string::npos ? std::string() : text.substr(0, slash + 1), destination, size);
}

char* nxoRelativeToCurrentDir(const char* path, char* destination, std::size_t size)
{
    if (path == nullptr || destination == nullptr)
        return nullptr;
    const std::string text = path;
    const std::size_t slash = text.find_last_of('/');
    // The folder part is compared as text with getcwd: with current directory "/w", "/w/a.tif"
    // becomes "a.tif", while "/w/sub/a.tif" and "./a.tif" stay as given.
    const bool here = slash != std::string::npos && text.substr(0, slash) == currentDirectory();
    const std::string result = here ? text.substr(slash + 1) : text;
    return copyOut(result, destination, size) == nxoNoErr ? destination : nullptr;
}

const char* nxoFindReservedNameChar(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Characters are tried in list order, not by position in text: for "a:b/c" the "/" is
    // returned, though ":" comes first.
    for (const char* c = "/\\?:;\""; *c; ++c)
        if (const char* hit = std::strchr(text, *c))
            return hit;
    return nullptr;
}
