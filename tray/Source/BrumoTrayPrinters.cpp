// The printer-profile submenu of the printer-profiling variants: our own
// printer profiles of the colour directory, the stored choice, and the
// application setter that hands the chosen profile to the Corel applications.
#include "Source/BrumoTrayApp.h"

#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "ApplicationSetter/CorelAppSetter.h"
#include "LogLine.h"
#include "Common/Logger.h"
#include "Common/ProductVariant.h"
#include "VireonUtils/UniStrings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

inline namespace HuemaroTray {

namespace {

constexpr char kPrintProfileKey[] = "PrintProfile";
constexpr char kPrintProfileColorSpaceKey[] = "PrintProfileColorSpace";

// The choice lives in the maker's store, whichever product runs.
QSettings choiceStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Calvora"),
                     QStringLiteral("Huemaro"));
}

} // namespace

void BrumoTrayApp::scanPrinterProfiles()
{
    printerProfiles.clear();
    const QString folder = ColorDirectory::instance().path();
    if (folder.isEmpty())
        return;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.icc"), QStringLiteral("*.icm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        CVProfileRef profile = appHelper->profileFromPath(folder + file);
        if (!profile)
            continue; // the helper logged it
        // One unreadable profile must not take the menu (or the program) down.
        try {
            if (appHelper->profileDeviceClass(profile) == QLatin1String("prtr")) {
                const QString colorSpace = appHelper->profileColorSpace(profile);
                if (appHelper->isOwnProfile(profile)) {
                    const QString description = appHelper->profileDescription(profile);
                    if (!description.isEmpty())
                        printerProfiles.insert(description, {colorSpace, file});
                }
            }
        } catch (const BrumoTrayAppHelper::Exception& error) {
            trayLog->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Skipped the printer profile %1: %2")
                                                        .arg(folder + file, QString::fromStdString(error.what())));
        }
        appHelper->releaseProfile(profile);
    }
}

void BrumoTrayApp::updatePrinterMenu()
{
    printerSubmenu->clear();
    scanPrinterProfiles();
    const QString current = choiceStore().value(QLatin1String(kPrintProfileKey)).toString();
    bool matched = false;
    const QStringList descriptions = printerProfiles.keys();
    for (auto it = descriptions.crbegin(); it != descriptions.crend(); ++it) {
        QAction* entry = printerSubmenu->addAction(*it);
        if (*it == current) {
            entry->setCheckable(true);
            entry->setChecked(true);
            matched = true;
        }
    }
    if (!descriptions.isEmpty())
        printerSubmenu->addSeparator();
    QAction* none = printerSubmenu->addAction(tr("None", "MenuItem"));
    none->setCheckable(!matched);
    none->setChecked(!matched);
}

void BrumoTrayApp::setPrinterProfileAction(QAction* entry)
{
    const QString description = entry->text();
    const PrinterProfile chosen = printerProfiles.value(description);
    QSettings store = choiceStore();
    store.setValue(QLatin1String(kPrintProfileKey), description);
    store.setValue(QLatin1String(kPrintProfileColorSpaceKey), chosen.colorSpace);
    store.sync();
    // "None" and texts of no scanned profile name no file.
    if (chosen.fileName.isEmpty())
        return;
    const QString path = ColorDirectory::instance().path() + chosen.fileName;
    if (!QFileInfo(path).isFile())
        return;
    CorelAppSetter setter(Logger::getLogger(QLatin1String(kApplicationSetterLoggerFileName)));
    if (!setter.setPrinterProfile(chosen.fileName, path))
        return;
    // Not modal: the tray's timers and checks go on while it shows.
    auto* box = new QMessageBox(QMessageBox::Information, ProductVariant::mainApplicationName(),
                                tr("You've made a change to the current printer profile used by Huemaro AppSet.  "
                                   "You must restart your Corel software applications for this change to take "
                                   "effect."),
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace HuemaroTray
