// A fresh folder under the test's runtime folder, removed with its contents.
#pragma once

#include <string>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to a file below the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

std::string readWholeFile(const std::string& path);

// Switches the process to a German locale (decimal comma) for its lifetime,
// built privately with localedef; active() is false when that cannot be done.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    bool active() const { return active_; }

private:
    ScratchFolder folder_;
    bool active_ = false;
};
