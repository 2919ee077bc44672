// Keys pressed in the built program's window, as a user (and scripts/demo)
// would: the window is activated first, then xdotool types the keys.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace ProgramKeys {

// keys in xdotool's words, e.g. "ctrl+n"; false when no window took them.
inline bool press(const QString& keys)
{
    const QString script = QStringLiteral("w=$(xdotool search --onlyvisible --name '^Huemaro ?Bellun$' | head -n 1) && "
                                          "[ -n \"$w\" ] && { xdotool windowactivate --sync \"$w\" || "
                                          "xdotool windowfocus --sync \"$w\"; xdotool mousemove --window \"$w\" 10 10; "
                                          "xdotool key --clearmodifiers %1; }")
                               .arg(keys);
    return QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), script}) == 0;
}

} // namespace ProgramKeys
