// The per-user folders of the tray: the product folder
// "<data home>/Calvora/HuemaroBellun/" of the named loggers, and the tray
// log's folder "<data home>//Calvora//Tray//Logger//".
#pragma once

#include <QString>

inline namespace HuemaroTray {

namespace AppDataFolders {

// Ends with "/". The program's folder when there is no per-user data folder.
QString userProductFolder();
// True when the folder exists or could be made with its parents.
bool ensureFolder(const QString& path);

// "<data home>//Calvora//Tray", each level made on its own; empty when it
// cannot be made.
QString trayAppDataFolder();
// trayAppDataFolder followed by "//Logger//", made the same way; empty when
// it cannot be made.
QString trayLogFolder();

} // namespace AppDataFolders

} // namespace HuemaroTray
