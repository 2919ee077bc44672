// Writes the chosen printer profile into the colour-management settings of
// three installed applications (Corel Painter 9, Corel Painter X and
// CorelDRAW X4), in their settings files under the user's application-data
// folder. Only the lines of the profile, the rendering intent and the
// related flags change; the applications themselves are not touched.
#pragma once

#include <QObject>
#include <QString>

inline namespace HuemaroTray {

class IniLines;
class Logger;

class CorelAppSetter : public QObject {
    Q_OBJECT
public:
    // The logger is not owned.
    explicit CorelAppSetter(Logger* logger, QObject* parent = nullptr);

    // painterProfile is the profile's file name, drawProfile its full path;
    // true when at least one application took it. Every application is tried.
    bool setPrinterProfile(const QString& painterProfile, const QString& drawProfile);
    // "<application data>/Corel/".
    static QString corelFolder();

private:
    bool setPainter9(const QString& profile);
    bool setPainterX(const QString& profile);
    bool setCorelDrawX4(const QString& profile);
    bool writePainter(const QString& file, const QString& profile);
    bool writeCorelDraw(const QString& colorFile, const QString& drawFile, const QString& profile);

    Logger* logger;
};

} // namespace HuemaroTray
