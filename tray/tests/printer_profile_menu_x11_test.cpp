// The printer-profile submenu of a printer-profiling variant (the test
// program's file name carries that product's key): the colour directory's
// own printer profiles newest description first, the stored choice, and the
// application setter, which gets the chosen profile's file name and path.
#include "Source/BrumoTrayApp.h"
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "ApplicationSetter/CorelAppSetter.h"
#include "PrinterProfileFixtures.h"
#include "VireonUtils/UniStrings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using PrinterProfileFixtures::writeProfile;

QStringList entryTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

QStringList checkedEntries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (action->isChecked())
            texts.append(action->text());
    return texts;
}

QAction* entryNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QMessageBox* visibleMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSettings choiceStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Calvora"),
                     QStringLiteral("Huemaro"));
}

const QByteArray kPainter9 = "[Kodak OP]\r\nCurrentStyle=Proof\r\n[Proof]\r\nCompPrinterProf=old.icc\r\n"
                             "RGBRenderIntent=0\r\nArrowStates=FFFFFF\r\n";

class PrinterProfileMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "printer profile menu test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // kept to the end, as Qt's own statics need
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void SetUp() override
    {
        folder = ColorDirectory::instance().path();
        ASSERT_FALSE(folder.isEmpty());
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QDir(CorelAppSetter::corelFolder()).removeRecursively();
        choiceStore().clear();
        log = std::make_unique<BrumoTrayLogger>(QStringLiteral("PrinterMenuTest.txt"));
        helper = std::make_unique<BrumoTrayAppHelper>(log.get());
    }
    void TearDown() override
    {
        tray.reset();
        helper.reset();
        log.reset();
    }

    BrumoTrayApp* start()
    {
        tray = std::make_unique<BrumoTrayApp>(helper.get(), log.get());
        tray->init();
        return tray.get();
    }

    // Shows the submenu's content as the menu would on opening.
    QMenu* openedMenu()
    {
        QMenu* menu = tray->printerMenu();
        emit menu->aboutToShow();
        return menu;
    }

    QString logText() const { return QString::fromUtf8(readFile(log->filePath())); }

    QString folder;
    std::unique_ptr<BrumoTrayLogger> log;
    std::unique_ptr<BrumoTrayAppHelper> helper;
    std::unique_ptr<BrumoTrayApp> tray;
};

TEST_F(PrinterProfileMenu, ListsOurPrinterProfilesLastDescriptionFirst)
{
    ASSERT_TRUE(writeProfile(folder + "a-press.icc", "Alpha Press", cmsSigOutputClass, cmsSigCmykData, "CVCM"));
    ASSERT_TRUE(writeProfile(folder + "b-inkjet.icm", "Beta Inkjet", cmsSigOutputClass, cmsSigRgbData, "CVCM"));
    // Neither is listed: another maker's printer profile, our display profile.
    ASSERT_TRUE(writeProfile(folder + "c-foreign.icc", "Foreign", cmsSigOutputClass, cmsSigCmykData, "lcms"));
    ASSERT_TRUE(writeProfile(folder + "d-display.icc", "Display", cmsSigDisplayClass, cmsSigRgbData, "CVCM"));
    // Not an ICC file: logged and skipped; not a profile's name: not opened.
    QFile broken(folder + "e-broken.icc");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a profile\n");
    broken.close();
    ASSERT_TRUE(writeProfile(folder + "f-notes.txt", "Notes", cmsSigOutputClass, cmsSigCmykData, "CVCM"));

    BrumoTrayApp* app = start();
    EXPECT_EQ(app->productId(), 2);
    ASSERT_TRUE(app->trayMenu()->actions().contains(app->printerMenu()->menuAction()));
    EXPECT_TRUE(app->printerMenu()->menuAction()->isVisible());
    EXPECT_EQ(app->printerMenu()->title(), QStringLiteral("AppSet Printer Profile"));

    QMenu* menu = openedMenu();
    EXPECT_EQ(entryTexts(menu), QStringList({"Beta Inkjet", "Alpha Press", "--", "None"}));
    EXPECT_EQ(checkedEntries(menu), QStringList({"None"}));
    EXPECT_TRUE(logText().contains(QStringLiteral("Failed to create profile from: %1e-broken.icc").arg(folder)))
        << logText().toStdString();

    // A second opening gives the same list, not a longer one.
    menu = openedMenu();
    EXPECT_EQ(entryTexts(menu), QStringList({"Beta Inkjet", "Alpha Press", "--", "None"}));

    // A later profile of the same description takes the place of the earlier.
    ASSERT_TRUE(writeProfile(folder + "g-press.icc", "Alpha Press", cmsSigOutputClass, cmsSigRgbData, "CVCM"));
    entryNamed(openedMenu(), QStringLiteral("Alpha Press"))->trigger();
    EXPECT_EQ(choiceStore().value("PrintProfileColorSpace").toString(), QStringLiteral("RGB "));
}

TEST_F(PrinterProfileMenu, TheChoiceIsStoredAndHandedToTheSetterByFileNameAndPath)
{
    ASSERT_TRUE(writeProfile(folder + "press.icc", "Alpha Press", cmsSigOutputClass, cmsSigCmykData, "CVCM"));
    const QString painter = CorelAppSetter::corelFolder() + QStringLiteral("Painter 9/KodakOP.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(painter).absolutePath()));
    QFile settings(painter);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(kPainter9);
    settings.close();

    BrumoTrayApp* app = start();
    entryNamed(openedMenu(), QStringLiteral("Alpha Press"))->trigger();
    EXPECT_EQ(choiceStore().value("PrintProfile").toString(), QStringLiteral("Alpha Press"));
    EXPECT_EQ(choiceStore().value("PrintProfileColorSpace").toString(), QStringLiteral("CMYK"));
    // The description names no file; the profile's own file name goes in.
    EXPECT_TRUE(readFile(painter).contains("CompPrinterProf=press.icc\r\n")) << readFile(painter).toStdString();
    QMessageBox* box = visibleMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Huemaro Bellun"));
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("You've made a change to the current printer profile")));
    box->accept();

    QMenu* menu = openedMenu();
    EXPECT_EQ(checkedEntries(menu), QStringList({"Alpha Press"}));

    // "None" is stored with no colour space and changes no application.
    const QByteArray chosen = readFile(painter);
    entryNamed(menu, QStringLiteral("None"))->trigger();
    EXPECT_EQ(choiceStore().value("PrintProfile").toString(), QStringLiteral("None"));
    EXPECT_EQ(choiceStore().value("PrintProfileColorSpace").toString(), QString());
    EXPECT_EQ(readFile(painter), chosen);
    EXPECT_EQ(visibleMessageBox(), nullptr);
    EXPECT_EQ(checkedEntries(openedMenu()), QStringList({"None"}));

    // A stored choice whose profile is gone leaves "None" checked.
    choiceStore().setValue("PrintProfile", QStringLiteral("Alpha Press"));
    ASSERT_TRUE(QFile::remove(folder + "press.icc"));
    EXPECT_EQ(entryTexts(openedMenu()), QStringList({"None"}));
    EXPECT_EQ(checkedEntries(app->printerMenu()), QStringList({"None"}));
}

} // namespace
