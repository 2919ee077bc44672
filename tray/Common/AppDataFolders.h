// The per-user folders of the tray: the product folder
// "<data home>/Calvora/HuemaroBellun/" of the named loggers, the tray log's
// folder "<data home>//Calvora//Tray//Logger//" and the common folders of the
// maker's programs. A stateless helper: its operations are static, and
// appDataFoldersInstance gives the one object for callers that keep one.
#pragma once

#include <QString>

inline namespace HuemaroTray {

class AppDataFolders {
public:
    // Ends with "/". The program's folder when there is no per-user data folder.
    static QString userProductFolder();
    // True when the folder exists or could be made with its parents.
    static bool ensureFolder(const QString& path);
    // True when the folder exists or could be made; only the last level is
    // made, so that a missing parent makes the attempt fail.
    static bool makeLevel(const QString& path);
    // The all-users application-data folder followed by "/", made when
    // missing; on Linux the per-user data home serves all users' programs.
    // Only "/" when there is none.
    static QString commonAppDataFolder();
    // commonAppDataFolder followed by "Calvora/", made when missing.
    static QString commonMakerFolder();

    // "<data home>//Calvora//Tray", each level made on its own; empty when it
    // cannot be made.
    static QString trayAppDataFolder();
    // trayAppDataFolder followed by "//Logger//", made the same way; empty when
    // it cannot be made.
    static QString trayLogFolder();
};

// The process-wide folder helper, made on the first call and never freed.
AppDataFolders* appDataFoldersInstance();

} // namespace HuemaroTray
