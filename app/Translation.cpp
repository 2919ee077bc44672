#include "Translation.h"

#include "AppNames.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

inline namespace HuemaroApp {

QString translationFileName(const QString& baseName)
{
    return QStringLiteral("%1_%2").arg(baseName, QLocale::system().name());
}

void installTranslation(QTranslator& translator)
{
    const QString name = translationFileName(QLatin1String(AppNames::kTranslationBaseName));
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1String("/Translations");
    if (!translator.load(name, folder))
        qDebug("Localization file unable to load. %s", qPrintable(name));
    QCoreApplication::installTranslator(&translator);
}

} // namespace HuemaroApp
