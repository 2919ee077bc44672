/*
 * Tests steps the program takes at start: the translation file name taken from the system locale,
 * the version strings, the update address handed to the auto-update library, the error logged when
 * that library refuses to initialize, and the QML registration of EnumWrapper. All tests share one
 * QApplication, made after LC_ALL is set, and the HMLiteSettings instance whose UpdateServer value
 * two of the tests overwrite.
 */
#include "AppVersion.h"
#include "EnumWrapper.h"
#include "HMLiteSettings.h"
#include "QmlTypeRegistration.h"
#include "SharedNames.h"
#include "TestSupport.h"
#include "Translation.h"
#include "utils/AutoUpdater.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class StartUpSteps : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The system locale is read from the environment once.
        setenv("LC_ALL", "de_DE", 1);
        app = TestSupport::application<QApplication>();
        QCoreApplication::setOrganizationName(QLatin1String(SharedNames::kOrganizationName));
        QCoreApplication::setApplicationName(QLatin1String(SharedNames::kApplicationName));
        // The EnumWrapper test imports com.calvora.qml, which only resolves once the types are
        // registered.
        registerQmlTypes();
    }
    static QApplication* app;
};
QApplication* StartUpSteps::app = nullptr;

TEST_F(StartUpSteps, TranslationNameFollowsTheSystemLocale)
{
    EXPECT_EQ(translationFileName(QStringLiteral("HuemaroLite")), QStringLiteral("HuemaroLite_de_DE"));
}

TEST_F(StartUpSteps, VersionStrings)
{
    const AppVersion* version = AppVersion::instance();
    EXPECT_TRUE(version->read);
    EXPECT_EQ(version->versionString(),
              QStringLiteral("%1.%2.%3").arg(version->majorNumber).arg(version->minorNumber).arg(version->buildNumber));
    EXPECT_EQ(version->fullVersionString(), version->versionString() + QStringLiteral(".0"));
}

TEST_F(StartUpSteps, UpdateServerIsUsedOnlyBelow10240Characters)
{
    const QByteArray builtIn(AutoUpdater::kBuiltInAppcast);
    EXPECT_EQ(AutoUpdater::appcastAddress(QByteArray()), builtIn);
    const QByteArray prefix("http://updates.example/");
    // With the prefix included, fits is 10239 characters and is used as given; one more 'a' makes
    // 10240, and the built-in address is used instead. An empty address also gives the built-in
    // one.
    const QByteArray fits = prefix + QByteArray(10239 - prefix.size(), 'a');
    EXPECT_EQ(AutoUpdater::appcastAddress(fits), fits);
    EXPECT_EQ(AutoUpdater::appcastAddress(fits + 'a'), builtIn);
}

TEST_F(StartUpSteps, UpdateCheckHandsTheSettingToTheLibrary)
{
    const QString callLog = TestFiles::runtimeDir() + QStringLiteral("/updater-calls.log");
    // The checks below read this file for the library's calls, one per line.
    qputenv("OMBLAR_CALL_LOG", callLog.toLocal8Bit());
    HMLiteSettings::instance()->setValue(QLatin1String(HMLiteSettings::kUpdateServer),
                                         QStringLiteral("http://updates.example/feed.xml"));
    AutoUpdater updater;
    EXPECT_TRUE(updater.initialize());
    updater.checkForUpdates(false);
    const QByteArray calls = TestFiles::contents(callLog);
    // The first call reports a result of 0, and the last call carries ui=0 for
    // checkForUpdates(false), both with the stored address.
    EXPECT_TRUE(calls.startsWith("OmblarInitialize result=0 ")) << calls.constData();
    EXPECT_TRUE(calls.contains(" appcast=http://updates.example/feed.xml\n"));
    EXPECT_TRUE(calls.endsWith("OmblarCheckForUpdates ui=0 appcast=http://updates.example/feed.xml\n"));
}

TEST_F(StartUpSteps, RefusedRecordIsLoggedAsAnError)
{
    // An ftp address makes initialize() fail, and the failure code is written to the program log.
    HMLiteSettings::instance()->setValue(QLatin1String(HMLiteSettings::kUpdateServer),
                                         QStringLiteral("ftp://updates.example/feed.xml"));
    AutoUpdater updater;
    EXPECT_FALSE(updater.initialize());
    EXPECT_TRUE(TestFiles::contents(TestFiles::programLogPath())
                    .contains(" : Auto-update library initialization failure = 4.\n"));
}

TEST_F(StartUpSteps, EnumWrapperIsRegisteredButNotCreatable)
{
    QQmlEngine engine;
    QQmlComponent enums(&engine);
    // Each enum value is read from QML to show that the type is registered under this import.
    enums.setData("import QtQml 2.12\nimport com.calvora.qml 1.0\n"
                  "QtObject { property var values: [EnumWrapper.IccVersion_4, EnumWrapper.Reminder_EveryMonth,"
                  " EnumWrapper.UNKNONW, EnumWrapper.CCFL] }",
                  QUrl());
    std::unique_ptr<QObject> object(enums.create());
    ASSERT_TRUE(object) << enums.errorString().toStdString();
    // The list compares the numbers the four enum names give, in the order they are listed.
    EXPECT_EQ(object->property("values").toList(), (QVariantList{1, 4, -1, 1}));

    QQmlComponent creation(&engine);
    // EnumWrapper is only a holder of values, so making an instance of it in QML must fail.
    creation.setData("import com.calvora.qml 1.0\nEnumWrapper {}", QUrl());
    EXPECT_TRUE(creation.isError());
    EXPECT_TRUE(creation.errorString().contains(QStringLiteral("Cannot create EnumWrapper")))
        << creation.errorString().toStdString();
}

} // namespace
