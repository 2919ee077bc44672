/*
 * Parses the skin file into a TessaroSkinSettings. Palette lines set a colour for one palette
 * group or for all of them, element lines set an element's encroachment, and any other line adds a
 * numbered problem text. read feeds each line to applyLine, which splits it on whitespace and acts
 * on its first word. A bad line never stops the reading, so one broken entry does not lose the
 * rest.
 */
#include "Source/Tessaro/TessaroSkinFile.h"

#include <QFile>

inline namespace HuemaroTray {

namespace {

struct RoleName {
    const char* name;
    QPalette::ColorRole role;
};

constexpr RoleName kRoles[] = {
    {"windowtext", QPalette::WindowText},
    {"button", QPalette::Button},
    {"light", QPalette::Light},
    {"midlight", QPalette::Midlight},
    {"dark", QPalette::Dark},
    {"mid", QPalette::Mid},
    {"text", QPalette::Text},
    {"brighttext", QPalette::BrightText},
    {"buttontext", QPalette::ButtonText},
    {"base", QPalette::Base},
    {"window", QPalette::Window},
    {"shadow", QPalette::Shadow},
    {"highlight", QPalette::Highlight},
    {"highlightedtext", QPalette::HighlightedText},
    {"link", QPalette::Link},
    {"linkvisited", QPalette::LinkVisited},
    {"alternatebase", QPalette::AlternateBase},
    {"tooltiptext", QPalette::ToolTipText},
};

// Text that is not a number counts as 0.
int number(const QString& part)
{
    return part.trimmed().toInt();
}

bool setColour(const QStringList& parts, int first, TessaroSkinSettings& settings)
{
    // The group prefix is stripped first, then at most one separator. Example: "Disabled_Text"
    // becomes "disabled_text", then group Disabled with "_text", then role "text".
    QString role = parts[first].toLower();
    QPalette::ColorGroup group = QPalette::All;
    if (role.startsWith(QLatin1String("normal"))) {
        group = QPalette::Active;
        role.remove(0, 6);
    } else if (role.startsWith(QLatin1String("disabled"))) {
        group = QPalette::Disabled;
        role.remove(0, 8);
    }
    // The separator is stripped even without a prefix, so "-text" sets the role for all groups.
    if (role.startsWith(QLatin1Char('-')) || role.startsWith(QLatin1Char('/')) || role.startsWith(QLatin1Char('_')))
        role.remove(0, 1);
    for (const RoleName& known : kRoles) {
        if (role == QLatin1String(known.name)) {
            // The caller has checked that three parts follow the role; each part that is not a
            // number counts as 0.
            const QColor colour(number(parts[first + 1]), number(parts[first + 2]), number(parts[first + 3]));
            settings.palette.setBrush(group, known.role, QBrush(colour));
            return true;
        }
    }
    // An unknown role leaves the palette unchanged and lets the caller report it.
    return false;
}

} // namespace

namespace TessaroSkinFile {

bool read(const QString& path, const QStringList& elementNames, TessaroSkinSettings& settings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    int lineNumber = 0;
    while (!file.atEnd()) {
        // A longer line comes back in pieces, and each piece is counted and parsed as a line of
        // its own, so problem texts number pieces rather than lines.
        const QByteArray line = file.readLine(kMaxLineBytes + 1);
        // fromLatin1 maps each byte to one character, so no byte is rejected.
        applyLine(QString::fromLatin1(line), ++lineNumber, elementNames, settings);
    }
    return true;
}

void applyLine(const QString& line, int lineNumber, const QStringList& elementNames, TessaroSkinSettings& settings)
{
    // Empty parts are skipped, so leading blanks make no empty first part, and a blank line has no
    // parts and is ignored.
    const QStringList parts = line.split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    auto problem = [&](const QString& what) {
        settings.problems.append(QStringLiteral("line %1: %2").arg(lineNumber).arg(what));
    };
    const QString keyword = parts[0].toLower();
    if (keyword == QLatin1String("palette")) {
        // Example: "palette text 1 2" has 4 parts and is reported; parts after the third number
        // are ignored.
        if (parts.size() < 5)
            problem(QStringLiteral("a palette line needs a role and three numbers"));
        else if (!setColour(parts, 1, settings))
            problem(QStringLiteral("no palette role \"%1\"").arg(parts[1]));
        return;
    }
    // FixedString with case-insensitive matching makes indexOf require the whole name, not a
    // pattern: "button" finds "Button", while "Butt" finds nothing.
    const int element = elementNames.indexOf(QRegExp(parts[0], Qt::CaseInsensitive, QRegExp::FixedString));
    if (element < 0) {
        problem(QStringLiteral("no skin element \"%1\"").arg(parts[0]));
        return;
    }
    const QString setting = parts.value(1).toLower();
    // The encroachment vector is indexed by element, which relies on read's precondition of one
    // entry per name; with only two parts the line falls through to the report.
    if (setting == QLatin1String("encroachment") && parts.size() >= 3)
        settings.encroachment[element] = number(parts[2]);
    else if (setting == QLatin1String("palette") && parts.size() >= 6)
        return; // accepted; the drawing takes no element colours
    else
        problem(QStringLiteral("nothing to set for \"%1\"").arg(line.trimmed()));
}

} // namespace TessaroSkinFile

} // namespace HuemaroTray
