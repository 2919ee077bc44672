// The calibration program's folders. Every folder ends with "/", except the
// QML folder.
#pragma once

#include <QString>

inline namespace HuemaroApp {

class ApplicationPaths {
public:
    static ApplicationPaths& instance();

    // $XDG_DATA_HOME/Calvora/HuemaroBellun/; the program's folder when the
    // user's data folder is unknown.
    QString userDataFolder() const;
    // True when the folder exists or could be created with its parents.
    bool makePath(const QString& folder) const;
    // The shared data folder; on this platform the user's data folder.
    QString commonDataFolder() const;
    QString commonMakerFolder() const;   // commonDataFolder + "Calvora/"
    QString commonProductFolder() const; // commonMakerFolder + "HuemaroBellun/"
    // The QML documents' folder, relative to the program's own folder as the
    // install layout places it (bin/ -> share/huemaro/qml); the build tree has
    // the same layout.
    QString qmlFolder() const;
    // $XDG_RUNTIME_DIR/HuemaroBellun/ (mode 0700) for files with fixed names;
    // empty when it cannot be made private.
    QString runtimeFolder() const;

private:
    ApplicationPaths() = default;
};

} // namespace HuemaroApp
