// The notification-area icon's menu: its entries by product variant, the
// reminder submenu, and the programs and address the entries open.
#include "Source/BrumoTrayApp.h"

#include "Common/BrumoTrayAppHelper.h"
#include "Source/ProductChoice.h"
#include "Common/ProductVariant.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QUrlQuery>

inline namespace HuemaroTray {

namespace {

// Base address for contactUs, which adds a lang query item to it.
constexpr char kContactPage[] = "https://www.calvora.com/contact";
// Side in pixels of the transparent placeholder pixmap the icon starts with.
constexpr int kBlankIconSize = 126;

} // namespace

// Creates every menu entry with this object as parent and no tooltip, fixing its visibility from
// the product id and variant. The show and hide message entries start opposite each other from
// MenuIconShowReProfilingMessage, where a stored true shows the show entry. Both run
// reProfilingStatusAction, which flips them.
void BrumoTrayApp::createActions()
{
    const int id = product;
    auto entry = [this](const QString& text, bool visible) {
        auto* action = new QAction(text, this);
        action->setToolTip(QString());
        action->setVisible(visible);
        return action;
    };
    const bool messagesOff = QSettings().value(QStringLiteral("MenuIconShowReProfilingMessage"), false).toBool();
    const bool displayProduct = ProductVariant::isDisplayProfilingProduct();
    showMessagesAction =
        entry(displayProduct ? tr("Show message windows", "MenuItem") : tr("Show Re-Profiling messages", "MenuItem"),
              messagesOff);
    connect(showMessagesAction, &QAction::triggered, this, &BrumoTrayApp::reProfilingStatusAction);
    hideMessagesAction =
        entry(displayProduct ? tr("Hide message windows", "MenuItem") : tr("Hide Re-Profiling messages", "MenuItem"),
              !messagesOff);
    connect(hideMessagesAction, &QAction::triggered, this, &BrumoTrayApp::reProfilingStatusAction);
    // statusLineAction is created only here, for products that are not display-profiling ones, and
    // the code that uses it checks for null.
    if (ProductVariant::isNotDisplayProfilingProduct()) {
        statusLineAction = entry(QString(), true);
        statusLineAction->setEnabled(false);
    }
    displayCalibrationAction =
        entry(ProductVariant::launchMenuCaption(), ProductVariant::showsDisplayCalibrationLaunch());
    connect(displayCalibrationAction, &QAction::triggered, this, &BrumoTrayApp::launchDisplayCalibration);
    // Product id 2 shows the printer entry, 3 the photo and Ferrune entries, 6 the Tinvaro entry
    // and 7 the SPECTRUM entry.
    printerCalibrationAction = entry(tr("&Profile my Printer...", "MenuItem"), id == 2);
    connect(printerCalibrationAction, &QAction::triggered, this, &BrumoTrayApp::launchPrinterCalibration);
    photoAction = entry(tr("&Launch Huemaro Photo...", "MenuItem"), id == 3);
    connect(photoAction, &QAction::triggered, this, &BrumoTrayApp::launchPhotoCalibration);
    spectrumAction = entry(tr("&Launch Huemaro SPECTRUM...", "MenuItem"), id == 7);
    // The SPECTRUM and Tinvaro entries both launch display calibration, whose program
    // ProductChoice picks by product.
    connect(spectrumAction, &QAction::triggered, this, &BrumoTrayApp::launchDisplayCalibration);
    colourCalibratorAction = entry(tr("&Launch Tinvaro...", "MenuItem"), id == 6);
    connect(colourCalibratorAction, &QAction::triggered, this, &BrumoTrayApp::launchDisplayCalibration);
    preferencesAction = entry(tr("Preferences..."), ProductVariant::showsPreferences());
    connect(preferencesAction, &QAction::triggered, this, &BrumoTrayApp::launchPreferences);
    pouchAction = entry(tr("Create a &Ferrune...", "MenuItem"), id == 3);
    connect(pouchAction, &QAction::triggered, this, &BrumoTrayApp::launchCreateFerrune);
    paletteAction = entry(tr("Create a Color &Palette...", "MenuItem"), ProductVariant::showsCreatePalette());
    connect(paletteAction, &QAction::triggered, this, &BrumoTrayApp::launchPalettes);
    contactAction = entry(tr("Contact &Calvora...", "MenuItem"), id != ProductChoice::kVelarin);
    connect(contactAction, &QAction::triggered, this, &BrumoTrayApp::contactUs);
    startCalibrationAction = entry(tr("&Start Calibration...", "MenuItem"), id == ProductChoice::kVelarin);
    connect(startCalibrationAction, &QAction::triggered, this, &BrumoTrayApp::launchDisplayCalibration);
    // Disabled, because it only shows the program name and version.
    versionAction =
        entry(QStringLiteral("%1 %2").arg(ownProgramName(), ProductChoice::productVersionText(product)), true);
    versionAction->setEnabled(false);
    exitAction = entry(tr("&Exit", "MenuItem"), true);
    connect(exitAction, &QAction::triggered, qApp, &QCoreApplication::quit);
}

// Assembles the context menu from the entries made by createActions, which must run first. The
// reminder and ambient submenus are filled before the icon exists, while the printer submenu is
// rebuilt each time it opens. The icon is created last, so code that uses systemTrayIcon needs
// this method to have run.
void BrumoTrayApp::createTrayIcon()
{
    menu = new QMenu(this);
    printerSubmenu = new QMenu(tr("AppSet Printer Profile", "submenu title"), this);
    connect(printerSubmenu, &QMenu::aboutToShow, this, &BrumoTrayApp::updatePrinterMenu);
    connect(printerSubmenu, &QMenu::triggered, this, &BrumoTrayApp::setPrinterProfileAction);
    printerSubmenu->setBackgroundRole(QPalette::Window);
    reminderSubmenu = new QMenu(reminderTitle, menu);
    ambientSubmenu = new QMenu(ambientTitle, menu);
    if (statusLineAction) {
        menu->addAction(statusLineAction);
        menu->addSeparator();
    }
    anchorAction = menu->addMenu(reminderSubmenu);
    // The ambient submenu is left out for the HuemaroBellun product.
    if (product != ProductChoice::kHuemaroBellun)
        menu->addMenu(ambientSubmenu);
    updateAmbientMenu();
    updateReprofileStatus();
    // The measuring entries appear only when an ambient light source exists.
    if (ambientSource) {
        menu->addActions({measureNowAction, ambientSwitchAction});
        menu->addSeparator();
    }
    menu->addActions({displayCalibrationAction, printerCalibrationAction, colourCalibratorAction, photoAction,
                      spectrumAction, pouchAction, paletteAction, preferencesAction, contactAction});
    menu->addSeparator();
    menu->addActions({showMessagesAction, hideMessagesAction});
    // Ids 2, 3 and 7 match the printer, photo and SPECTRUM entries of createActions. Only those
    // products show the printer-profile submenu and its separator.
    const bool printerProduct = product == 2 || product == 3 || product == 7;
    menu->addSeparator()->setVisible(printerProduct);
    menu->addMenu(printerSubmenu)->setVisible(printerProduct);
    menu->addAction(startCalibrationAction);
    menu->addSeparator();
    menu->addActions({versionAction, exitAction});

    QPixmap blank(kBlankIconSize, kBlankIconSize);
    blank.fill(Qt::transparent);
    systemTrayIcon = new QSystemTrayIcon(QIcon(blank), this);
    systemTrayIcon->setContextMenu(menu);
}

// An empty program name from ProductChoice means this product has none, so the click does nothing.
void BrumoTrayApp::launchDisplayCalibration()
{
    const QString program = ProductChoice::displayCalibrationProgram(product);
    if (!program.isEmpty())
        appHelper->startProgram(program);
}

void BrumoTrayApp::launchPalettes()
{
    const QString program = ProductChoice::palettesProgram(product);
    if (!program.isEmpty())
        appHelper->startProgram(program);
}

void BrumoTrayApp::launchPrinterCalibration()
{
    appHelper->startProgram(QStringLiteral("PrinterCalibration"));
}

void BrumoTrayApp::launchPhotoCalibration()
{
    appHelper->startProgram(QStringLiteral("HuemaroPhoto"));
}

void BrumoTrayApp::launchCreateFerrune()
{
    appHelper->startProgram(QStringLiteral("Ferrune"));
}

void BrumoTrayApp::contactUs()
{
    QUrl address{QLatin1String(kContactPage)};
    QUrlQuery query;
    // Takes the first two characters of the system locale name, so "de_DE" sends lang=de.
    query.addQueryItem(QStringLiteral("lang"), utilitiesInstance()->systemLocaleName().left(2));
    address.setQuery(query);
    appHelper->openUrl(address.toString());
}

} // namespace HuemaroTray
