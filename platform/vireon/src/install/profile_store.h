// Where installed profiles go, and which profile belongs to which display.
#pragma once

#include "vireon/display_backend.h"

#include <string>

namespace vireon {

// $XDG_DATA_HOME/icc/ (default ~/.local/share/icc/), with a trailing "/".
std::string colourDirectory();
// Creates a folder and its parents; false with a message when that fails.
bool makeFolders(const std::string& path, std::string& message);

// The association file $XDG_CONFIG_HOME/vireon/display-profiles.json, keyed by a
// display's output, hardware id and name, so that a display keeps its profile when
// the list order changes.
class AssociationStore {
public:
    AssociationStore();
    // The profile path of the display, empty when it has none. Answers an engine code.
    int profileOf(const DisplayDescription& display, std::string& path, std::string& message) const;
    // Records (or, with an empty path, forgets) the display's profile; safe against
    // other processes doing the same. Answers an engine code.
    int setProfile(const DisplayDescription& display, const std::string& path, std::string& message) const;

    const std::string& file() const { return file_; }

private:
    std::string file_;
};

} // namespace vireon
