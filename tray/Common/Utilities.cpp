#include "Common/Utilities.h"

#include "Common/AppDataFolders.h"
#include "Common/BrumoSettings.h"
#include "Common/Logger.h"
#include "Common/TrayDataFolders.h"
#include "LogLine.h"
#include "VireonUtils/ShippedProfiles.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSound>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>

inline namespace HuemaroTray {

namespace {

// The maker's web server when the settings name none, and its home page.
constexpr char kMakerServerHost[] = "www.calvora.com";
constexpr char kMakerHomePage[] = "https://www.calvora.com/";
// The partner shop of product 7's help, followed by the country code.
constexpr char kPartnerShop[] = "https://shop.calvora.com/";

// The desktop's screen saver service on the session bus.
QDBusMessage screenSaverCall(const char* method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), QLatin1String(method));
}

QString withoutExe(QString name)
{
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

} // namespace

Utilities::Utilities()
    : labProfilePath(ShippedProfiles::labProfilePath())
    , srgbProfilePath(ShippedProfiles::srgbProfilePath())
    , cmykProfilePath(ShippedProfiles::cmykProfilePath())
    , productFamilyFolder(QStringLiteral("//Huemaro//"))
    , calibrationStartedSound(TrayDataFolders::sounds() + QStringLiteral("/calstarted.wav"))
    , calibrationFailedSound(TrayDataFolders::sounds() + QStringLiteral("/calfailed.wav"))
    , openCoverSound(TrayDataFolders::sounds() + QStringLiteral("/opencover.wav"))
    , measureSound(TrayDataFolders::sounds() + QStringLiteral("/measure.wav"))
{
}

// The settings service is process-wide and outlives this object.
Utilities::~Utilities() = default;

double Utilities::patchDistance(const PatchMeasurementData& a, const PatchMeasurementData& b)
{
    if (a.L != -1.0 && b.L != -1.0)
        return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

double Utilities::averagePatchDistance(const QList<PatchMeasurementData>& a, const QList<PatchMeasurementData>& b)
{
    // Pairs beyond b's end have no partner: only the common length counts.
    const int count = std::min(a.size(), b.size());
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += patchDistance(a.at(i), b.at(i));
    return sum / count;
}

QString Utilities::displayNameWithoutPrimary(const QString& name)
{
    QString result = name;
    return result.remove(QStringLiteral(" (Primary Display)"), Qt::CaseInsensitive).trimmed();
}

QString Utilities::sanitiseFileName(const QString& name)
{
    static const QRegularExpression forbidden(QStringLiteral("[/\"*?<>|:;]"));
    QString result = name;
    return result.remove(forbidden).remove(QLatin1Char('\\')).trimmed();
}

// Linux programs carry no ".exe": the siblings are the bare names.
QString Utilities::siblingProgramPath(bool palette)
{
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    calibrationProgramPath = folder + QStringLiteral("HuemaroCalibrate");
    paletteProgramPath = folder + QStringLiteral("HuemaroPallette");
    return palette ? paletteProgramPath : calibrationProgramPath;
}

// The all-users folder is the per-user data home on Linux.
QString Utilities::applicationFolder()
{
    const QString maker = AppDataFolders::commonAppDataFolder() + QStringLiteral("/Calvora");
    const QString product = maker + productFamilyFolder;
    // Both levels are always attempted.
    const bool makerMade = AppDataFolders::makeLevel(maker);
    const bool productMade = AppDataFolders::makeLevel(product);
    if (makerMade && productMade)
        return product;
    Logger::getLogger(QLatin1String(kDisplayLoggerFileName))
        ->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Error creating Application Folder : %1").arg(product));
    return QString();
}

QString Utilities::logFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a per-user data folder there is nothing to build on: the
    // loggers then use their bare file names.
    if (dataHome.isEmpty())
        return QString();
    const QString folder = dataHome + QStringLiteral("//Calvora") + productFamilyFolder + QStringLiteral("//Logger//");
    // Only the last level is made: a missing "Calvora" or "Huemaro" makes it fail.
    return AppDataFolders::makeLevel(folder) ? folder : QString();
}

QString Utilities::labProfileFile()
{
    return labProfilePath;
}

// There is no Windows version to read: Linux answers as a current system,
// one that has everything the version test guards (kind 1, at least 6.1).
int Utilities::osKind()
{
    if (operatingSystemKind == 5) {
        operatingSystemKind = 1;
        versionAtLeast61 = true;
    }
    return operatingSystemKind;
}

int Utilities::productId()
{
    return 11;
}

QString Utilities::productFamilyName()
{
    return QStringLiteral("Huemaro");
}

int Utilities::deviceType()
{
    return 7;
}

QString Utilities::cmykProfileFile()
{
    return cmykProfilePath;
}

QString Utilities::srgbProfileFile()
{
    return srgbProfilePath;
}

QString Utilities::productTypeWord()
{
    switch (productId()) {
    case 1:
        return QStringLiteral("create");
    case 2:
        return QStringLiteral("design");
    default:
        return QStringLiteral("photo");
    }
}

QString Utilities::versionText()
{
    switch (productId()) {
    case 4:
        return QStringLiteral("2.0.0");
    case 7:
        return QStringLiteral("1.0.0");
    default:
        return appVersion().toString();
    }
}

QString Utilities::versionTextAlias()
{
    return versionText();
}

QString Utilities::updateAddress()
{
    const QString host = QStringLiteral("http://") + webServerHost();
    QString address;
    switch (productId()) {
    case 4:
        address = host + QStringLiteral("/support/product?id=1144&lang=");
        break;
    case 6:
        address = host + QStringLiteral("/update/LunvikTALX?lang=");
        break;
    case 7:
        address = host + QStringLiteral("/support/product?id=1301&lang=");
        break;
    default:
        address = host + QStringLiteral("/software/updates?type=") + productTypeWord() + QStringLiteral("&version=")
                  + versionText() + QStringLiteral("&language=");
    }
    return address + languageCode(systemLocaleName());
}

QString Utilities::helpAddress()
{
    const QString locale = systemLocaleName();
    if (productId() == 7) {
        QString country = locale.right(2).toUpper();
        if (country == QLatin1String("GB"))
            country = QStringLiteral("UK");
        else if (country == QLatin1String("BA"))
            country = QStringLiteral("BH");
        return QLatin1String(kPartnerShop) + country;
    }
    return QStringLiteral("http://") + webServerHost() + QStringLiteral("/software/online_help?type=")
           + productTypeWord() + QStringLiteral("&language=") + languageCode(locale);
}

QString Utilities::webServerHost()
{
    // Taken on first use rather than at construction: making the settings
    // service writes its defaults into the store, which asking for the
    // product id must not do.
    if (!settings)
        settings = settingsInstance();
    const QString host = settings->serverHost();
    return host.isEmpty() ? QLatin1String(kMakerServerHost) : host;
}

// The desktop keeps the screen saver away while this program holds an
// inhibition (org.freedesktop.ScreenSaver); restore gives back the one held.
void Utilities::restoreScreenSaver()
{
    if (!screenSaverWasActive)
        return;
    QDBusMessage unInhibit = screenSaverCall("UnInhibit");
    unInhibit << screenSaverCookie;
    QDBusConnection::sessionBus().call(unInhibit);
    screenSaverWasActive = false;
    screenSaverCookie = 0;
}

bool Utilities::suspendScreenSaver()
{
    if (screenSaverWasActive)
        return true;
    QDBusMessage inhibit = screenSaverCall("Inhibit");
    inhibit << QCoreApplication::applicationName() << QStringLiteral("Measuring the display");
    const QDBusReply<quint32> reply = QDBusConnection::sessionBus().call(inhibit);
    if (!reply.isValid())
        return false;
    screenSaverCookie = reply.value();
    screenSaverWasActive = true;
    return true;
}

AppVersion Utilities::appVersion()
{
    return AppVersion(HUEMARO_TRAY_VERSION_MAJOR, HUEMARO_TRAY_VERSION_MINOR, HUEMARO_TRAY_VERSION_BUILD,
                      HUEMARO_TRAY_VERSION_FOURTH + 0);
}

void Utilities::showMessage(const QString& title, const QString& text, bool withLearnMore, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    box.setText(text);
    box.setWindowTitle(title);
    QPushButton* learnMore = nullptr;
    if (withLearnMore) {
        box.addButton(tr("OK"), QMessageBox::YesRole);
        learnMore = box.addButton(tr("Learn More..."), QMessageBox::AcceptRole);
    }
    box.setDefaultButton(QMessageBox::Yes);
    box.exec();
    if (learnMore != nullptr && box.clickedButton() == learnMore)
        openWithShell(tr(kMakerHomePage));
}

// The desktop's handler opens it (no shell): an address as it is, a path as a file.
bool Utilities::openWithShell(const QString& pathOrAddress)
{
    return QDesktopServices::openUrl(QUrl::fromUserInput(pathOrAddress));
}

// Plays the sound file where there is a sound device; false where there is
// none, for an unknown index and for a missing file.
bool Utilities::playSound(int index)
{
    QString file;
    switch (index) {
    case kSoundMeasure:
        file = measureSound;
        break;
    case kSoundCalibrationFailed:
        file = calibrationFailedSound;
        break;
    case kSoundCalibrationStarted:
        file = calibrationStartedSound;
        break;
    case kSoundOpenCover:
        file = openCoverSound;
        break;
    default:
        return false;
    }
    if (!QFileInfo::exists(file) || QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty())
        return false;
    QSound::play(file);
    return true;
}

// Desktop composition cannot be switched here (there is no composition
// library to ask): it reports off, switching does nothing and returns at
// once, and the remembered state is off.
bool Utilities::isCompositionEnabled()
{
    osKind();
    return false;
}

void Utilities::setComposition(bool)
{
    osKind();
}

bool Utilities::isVersionAtLeast61()
{
    osKind();
    return versionAtLeast61;
}

bool Utilities::rememberComposition()
{
    rememberedComposition = false;
    return rememberedComposition;
}

void Utilities::restoreComposition()
{
    setComposition(rememberedComposition);
}

void Utilities::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool Utilities::launchTrayIfNotRunning()
{
    const QString tray = trayProgramPathFor(QCoreApplication::applicationFilePath());
    if (countProcessesNamed(QFileInfo(tray).fileName()) > 0)
        return true;
    return QProcess::startDetached(tray, QStringList());
}

int Utilities::countProcessesNamed(const QString& moduleName)
{
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        entry.toUInt(&isProcess);
        if (!isProcess)
            continue;
        const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        const QString name = target.isEmpty() ? QStringLiteral("<unknown>") : withoutExe(QFileInfo(target).fileName());
        if (name.compare(moduleName, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

QString Utilities::systemLocaleName()
{
    return QLocale::system().name();
}

QString Utilities::trayProgramPathFor(const QString& programPath)
{
    const QFileInfo program(programPath);
    QString name = withoutExe(program.fileName());
    name += name.contains(QLatin1Char(' ')) ? QStringLiteral(" Tray") : QStringLiteral("Tray");
    return program.path() + QLatin1Char('/') + name;
}

QString Utilities::languageCode(const QString& localeName)
{
    const QString language = localeName.left(2);
    if (language != QLatin1String("zh"))
        return language;
    return localeName.endsWith(QLatin1String("CN")) ? QStringLiteral("zh-CHS") : QStringLiteral("zh-CHT");
}

Utilities* utilitiesInstance()
{
    // Kept for the whole run, never destroyed.
    static Utilities* const instance = new Utilities;
    return instance;
}

} // namespace HuemaroTray
