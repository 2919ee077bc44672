// The skin file "skin.cfg" of the skinned style, read line by line:
//
//   palette <role> <red> <green> <blue>
//       one colour of the skin palette. <role> is a palette role name
//       ("windowtext", "button", "light", "midlight", "dark", "mid", "text",
//       "brighttext", "buttontext", "base", "window", "shadow", "highlight",
//       "highlightedtext", "link", "linkvisited", "alternatebase",
//       "tooltiptext"), optionally led by "normal" (the active colours) or
//       "disabled" and one of "-", "/" or "_"; without a prefix the colour
//       is set for every colour group.
//   <element> encroachment <n>
//       how far the element's pieces reach into their neighbours (tabs).
//   <element> palette <role> <red> <green> <blue>
//       accepted; it changes nothing.
//
// Parts are separated by blanks; keywords, roles and element names compare
// without regard to case; numbers are decimal integers, and a part that is
// not one counts as 0. Lines longer than 1024 bytes are read in pieces of
// that size. A line of any other form is reported and changes nothing.
#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>
#include <QVector>

inline namespace HuemaroTray {

struct TessaroSkinSettings {
    QPalette palette;
    QVector<int> encroachment; // one per element, in the order of the names given
    QStringList problems;      // "line <n>: <what>"
};

namespace TessaroSkinFile {

inline constexpr int kMaxLineBytes = 1024;

// Applies the file's lines to settings (whose encroachment vector must have
// one entry per element name); false when the file does not open, which
// changes nothing.
bool read(const QString& path, const QStringList& elementNames, TessaroSkinSettings& settings);
// One line, numbered for the problem texts.
void applyLine(const QString& line, int lineNumber, const QStringList& elementNames, TessaroSkinSettings& settings);

} // namespace TessaroSkinFile

} // namespace HuemaroTray
