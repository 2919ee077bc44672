/*
 * Writes a printer profile into the settings files of three applications found under a fixed
 * subfolder of the user's data home. setPrinterProfile checks that this folder exists and then
 * runs setPainter9, setPainterX and setCorelDrawX4. Each of those finds its files and passes them
 * to writePainter or writeCorelDraw. Those two load each file through IniLines, edit only the
 * profile, intent and flag lines, and save it. The helpers in the unnamed namespace parse section
 * headers and key lines, and keep a Section's line range current as lines are inserted. Every
 * failure is logged and answered with false, and a file is saved only after all of its edits are
 * made.
 */
#include "ApplicationSetter/CorelAppSetter.h"

#include "ApplicationSetter/IniLines.h"
#include "LogLine.h"
#include "Common/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

inline namespace HuemaroTray {

namespace {

// Windows INI names compare without regard to case.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[name]" line; empty for any other line.
QString sectionName(const QString& line)
{
    // Example: "  [ Style A ] " gives "Style A", while "[]" gives an empty name and so counts as
    // no header at all.
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))
               ? trimmed.mid(1, trimmed.size() - 2).trimmed()
               : QString();
}

// The key of a "key=value" line; empty for any other line.
QString keyOf(const QString& line)
{
    // The '=' is searched in the untrimmed line and must not be its first character, so "=x" has
    // no key; a line whose text starts with ';' is a comment and has no key either.
    const int equals = line.indexOf(QLatin1Char('='));
    const QString trimmed = line.trimmed();
    return equals > 0 && !trimmed.startsWith(QLatin1Char(';')) ? line.left(equals).trimmed() : QString();
}

QString valueOf(const QString& line)
{
    // With no '=' the index is -1 and the whole trimmed line is returned; callers only pass lines
    // that findKey matched, which always hold one.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

// The lines of a section: from the line after its header to its last key line.
struct Section {
    int header = -1;
    // In practice the last non-blank line after the header, comment lines included; it equals
    // header for an empty section, and both stay -1 when the section is missing.
    int last = -1;
};

Section findSection(const IniLines& ini, const QString& name)
{
    Section section;
    for (int i = 0; i < ini.count(); ++i) {
        const QString found = sectionName(ini.line(i));
        // The next header ends the search, so only the first section with the name is used, and
        // blank lines just before the next header fall outside the range.
        if (section.header >= 0 && !found.isEmpty())
            break;
        if (section.header < 0) {
            if (!found.isEmpty() && sameName(found, name))
                section.header = section.last = i;
        } else if (!ini.line(i).trimmed().isEmpty()) {
            section.last = i;
        }
    }
    return section;
}

int findKey(const IniLines& ini, const Section& section, const QString& key)
{
    // The loop condition also tests header, so a missing section yields -1 without reading any
    // line; the first matching key wins.
    for (int i = section.header + 1; section.header >= 0 && i <= section.last; ++i)
        if (sameName(keyOf(ini.line(i)), key))
            return i;
    return -1;
}

// Replaces the value after "=" and keeps the line's own spelling of the key.
void setValue(IniLines& ini, Section& section, const QString& key, const QString& value)
{
    const int index = findKey(ini, section, key);
    if (index >= 0) {
        const QString line = ini.line(index);
        // Everything up to and including '=' is kept, so "Key = old" becomes "Key =new": spaces
        // before '=' survive and those after it do not.
        ini.setLine(index, line.left(line.indexOf(QLatin1Char('=')) + 1) + value);
        return;
    }
    // Callers pass a found section. A missing key goes after the section's last non-blank line,
    // before any blank lines that separate it from the next header.
    ini.insertAfter(section.last, key + QLatin1Char('=') + value);
    // Widens the range to take in the new line, so later findKey and setValue calls see it;
    // without this, a second insert would land before the first one.
    ++section.last;
}

} // namespace

CorelAppSetter::CorelAppSetter(Logger* log, QObject* parent)
    : QObject(parent)
    , logger(log)
{
}

QString CorelAppSetter::corelFolder()
{
    // An empty data-home path yields just the appended subfolder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Corel/");
}

bool CorelAppSetter::setPrinterProfile(const QString& painterProfile, const QString& drawProfile)
{
    if (!QFileInfo(corelFolder()).isDir()) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Failed to find Corel folder => Corel is not installed."));
        return false;
    }
    // Each call is stored on its own so that every application is tried; a chain of || would stop
    // after the first success.
    const bool painter9 = setPainter9(painterProfile);
    const bool painterX = setPainterX(painterProfile);
    const bool drawX4 = setCorelDrawX4(drawProfile);
    return painter9 || painterX || drawX4;
}

bool CorelAppSetter::setPainter9(const QString& profile)
{
    const QString file = corelFolder() + QStringLiteral("Painter 9/KodakOP.ini");
    if (!QFileInfo(file).isFile()) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Failed to find Corel Painter 9 folder => Painter 9 is not installed."));
        return false;
    }
    return writePainter(file, profile);
}

bool CorelAppSetter::setPainterX(const QString& profile)
{
    const QDir folder(corelFolder() + QStringLiteral("Painter X"));
    if (!folder.exists()) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Failed to find Corel Painter X folder => Painter X is not installed."));
        return false;
    }
    bool written = false;
    // "." and ".." would name the folder itself and its parent.
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // Entries that are plain files have no such path beneath them and fail the isFile test.
        const QString file = folder.path() + QLatin1Char('/') + entry + QStringLiteral("/KodakOP.ini");
        // writePainter stands before || so it runs for every folder, even after an earlier one
        // succeeded.
        if (QFileInfo(file).isFile())
            written = writePainter(file, profile) || written;
    }
    // False, with no log entry, when no folder holds the file.
    return written;
}

bool CorelAppSetter::setCorelDrawX4(const QString& profile)
{
    const QString suite = corelFolder() + QStringLiteral("CorelDRAW Graphics Suite X4");
    if (!QFileInfo(suite).isDir()) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Failed to find Corel Draw X4 folder => Draw X4 is not installed."));
        return false;
    }
    // The same colour file is read again for each workspace.
    const QString colorFile = suite + QStringLiteral("/User Config/Color.ini");
    const QDir workspaces(suite + QStringLiteral("/User Workspace/CorelDRAW"));
    bool written = false;
    for (const QString& workspace : workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString drawFile = workspaces.path() + QLatin1Char('/') + workspace + QStringLiteral("/CorelDraw.ini");
        // As in setPainterX, the write comes first so that every workspace is written.
        if (QFileInfo(drawFile).isFile())
            written = writeCorelDraw(colorFile, drawFile, profile) || written;
    }
    return written;
}

bool CorelAppSetter::writePainter(const QString& file, const QString& profile)
{
    IniLines ini;
    // Read as 8-bit text; a failed read leaves the file untouched.
    if (!ini.read(file, false)) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to read %1.").arg(file));
        return false;
    }
    // CurrentStyle is looked up only in the fixed header section; a missing section, a missing key
    // and an empty value all end in the error below.
    const int styleLine = findKey(ini, findSection(ini, QStringLiteral("Kodak OP")), QStringLiteral("CurrentStyle"));
    const QString style = styleLine >= 0 ? valueOf(ini.line(styleLine)) : QString();
    if (style.isEmpty()) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Corel Painter 9 Kodak OP/CurrentStyle is empty."));
        return false;
    }
    // The style's own section, found by its name.
    Section section = findSection(ini, style);
    // Names compare case-insensitively, so a CurrentStyle of "style a" finds "[Style A]".
    if (section.header < 0) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Corel Painter 9 Kodak OP/CurrentStyle key value not found."));
        return false;
    }
    // Both keys are appended to the section when missing; RGBRenderIntent is always set to 2.
    setValue(ini, section, QStringLiteral("CompPrinterProf"), profile);
    setValue(ini, section, QStringLiteral("RGBRenderIntent"), QStringLiteral("2"));
    // Searched after the inserts; those only add lines beyond the old range, so an existing
    // ArrowStates keeps its index.
    const int arrows = findKey(ini, section, QStringLiteral("ArrowStates"));
    QString states = arrows >= 0 ? valueOf(ini.line(arrows)) : QString();
    // A shorter value has no fourth state to set.
    if (states.size() >= 4) {
        // Example: "FFFF" becomes "FFFT". A missing key gives an empty value, and no ArrowStates
        // line is added.
        states[3] = QLatin1Char('T');
        setValue(ini, section, QStringLiteral("ArrowStates"), states);
    }
    if (!ini.save(file)) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to write %1.").arg(file));
        return false;
    }
    return true;
}

bool CorelAppSetter::writeCorelDraw(const QString& colorFile, const QString& drawFile, const QString& profile)
{
    IniLines colors;
    QString styleLine;
    bool found = false;
    // Read as UTF-16; a failed read leaves found false and ends in the error below.
    if (colors.read(colorFile, true)) {
        for (int i = 0; i + 1 < colors.count(); ++i) {
            // A substring test, not a header match. The loop does not stop, so the line after the
            // last matching line is the one used.
            if (colors.line(i).contains(QLatin1String("Color Management Settings"))) {
                styleLine = colors.line(i + 1);
                found = true;
            }
        }
    }
    if (!found) {
        logger->error(HUEMARO_SOURCE_POSITION,
                      QStringLiteral("Failed to find Corel Draw X4 - Color Management Settings group."));
        return false;
    }
    const int equals = styleLine.indexOf(QLatin1Char('='));
    // Example: a following line "Current=5" gives the marker "CMStyle5". With no '=' the marker is
    // "CMStyle" alone, and the first line containing it starts the block. The text after '=' is
    // not trimmed.
    const QString marker = QStringLiteral("CMStyle") + (equals >= 0 ? styleLine.mid(equals + 1) : QString());

    IniLines draw;
    if (!draw.read(drawFile, true)) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to read %1.").arg(drawFile));
        return false;
    }
    bool inStyle = false;
    for (int i = 0; i < draw.count(); ++i) {
        const QString line = draw.line(i);
        // The marker line itself is not edited; editing starts on the line after it.
        if (!inStyle) {
            inStyle = line.contains(marker);
            continue;
        }
        // Each matching line is replaced whole, losing its indentation and key spelling; the tests
        // use the line as it was read.
        if (line.contains(QLatin1String("CompPrnProfileFileName")))
            draw.setLine(i, QStringLiteral("CompPrnProfileFileName=") + profile);
        else if (line.contains(QLatin1String("RenderingIntent")))
            draw.setLine(i, QStringLiteral("RenderingIntent=2"));
        else if (line.contains(QLatin1String("CompPrnCalibrated")))
            draw.setLine(i, QStringLiteral("CompPrnCalibrated=1"));
        // The next line containing "CMStyle" ends the block, after its own replacements have been
        // applied.
        if (line.contains(QLatin1String("CMStyle")))
            inStyle = false;
    }
    // The file is saved even when no line changed, so true means the save succeeded, not that the
    // marker was found.
    if (!draw.save(drawFile)) {
        logger->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Failed to write %1.").arg(drawFile));
        return false;
    }
    return true;
}

} // namespace HuemaroTray
