// The rebuild of a display profile for a new ambient light level, from the
// profile a profiling run of the calibration program made, through to its
// curves in the video card of display 0: the simulated card or, without the
// simulation, the CRTC ramp of Xvfb's output.
#pragma once

#include "CardCurves.h"
#include "VireonUtils/DisplayProfile.h"
#include "VireonUtils/DisplayProfileObject.h"
#include "VireonUtils/DisplayProfileObjectFactory.h"
#include "VireonUtils/DisplayProfileUtil.h"
#include "Common/EngineText.h"
#include "Common/Logger.h"
#include "ProfilingPeer.h"

#include <QFile>
#include <QVector>
#include <gtest/gtest.h>

namespace AmbientRebuildChecks {

using CardCurves::cardCurves;
using CardCurves::kDisplay;
using CardCurves::knownCurves;

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString activeProfile()
{
    int error = 0;
    const EngineText path(CVGetActiveDisplayProfile(kDisplay, &error));
    return qStringFromUniString(path.get());
}

// The whole road, from the file alone.
inline void rebuildFor250Lux()
{
    const QString path = profilingRun();
    ASSERT_FALSE(path.isEmpty());
    const QByteArray before = fileBytes(path);

    // The calibration program's profile, as the tray opens it.
    DisplayProfile profile(Logger::getLogger(QLatin1String(kProfileLoggerFileName)));
    ASSERT_TRUE(profile.load(path));
    EXPECT_TRUE(profile.metaDataEquals(QStringLiteral("CreatorApp"), QStringLiteral("HuemaroBellun")));
    EXPECT_FALSE(profile.metaData().contains(QStringLiteral("MeasuredAmbient")));
    int space = -1;
    EXPECT_TRUE(profile.colorSpace(space));
    EXPECT_EQ(space, CV_COLORSPACE_RGB);
    ASSERT_TRUE(profile.initDisplayParams());
    double lux = 0.0;
    EXPECT_FALSE(profile.ambientLux(lux)); // built without a light level
    EXPECT_EQ(lux, -1.0);

    // Rebuilt for 250 lux by this product's object.
    DisplayProfileObject* object = displayProfileObjectFactoryInstance()->getDisplayProfileObject();
    ASSERT_TRUE(object->initFromProfile(path));
    EXPECT_FALSE(object->hasFlare());
    QMap<QString, QString> tags = profile.metaData();
    tags.insert(QStringLiteral("MeasuredAmbient"), QStringLiteral("250"));
    ASSERT_TRUE(object->setDictTags(tags));
    ASSERT_TRUE(object->updateProfileWithAmbient(path, 250));

    // The new file reloads with the new level, in its metadata and its document.
    const QByteArray after = fileBytes(path);
    EXPECT_NE(after, before);
    DisplayProfile rebuilt(Logger::getLogger(QLatin1String(kProfileLoggerFileName)));
    ASSERT_TRUE(rebuilt.load(path));
    rebuilt.loadMetaData();
    EXPECT_EQ(rebuilt.metaData().value(QStringLiteral("MeasuredAmbient")), QStringLiteral("250"));
    EXPECT_TRUE(rebuilt.metaDataEquals(QStringLiteral("CreatorApp"), QStringLiteral("HuemaroBellun")));
    ASSERT_TRUE(rebuilt.initDisplayParams());
    EXPECT_TRUE(rebuilt.ambientLux(lux));
    EXPECT_EQ(lux, 250.0);

    // Installed, and its curves in the card.
    QVector<quint16> curves;
    ASSERT_TRUE(DisplayProfileUtil::extractCurves(path, curves));
    ASSERT_NE(curves, knownCurves());
    ASSERT_TRUE(DisplayProfileUtil::setCurves(kDisplay, knownCurves()));
    ASSERT_EQ(cardCurves(), knownCurves());
    QString errorText;
    EXPECT_TRUE(DisplayProfileUtil::installAndActivateDisplayProfile(path, kDisplay, errorText));
    EXPECT_TRUE(errorText.isEmpty()) << errorText.toStdString();
    EXPECT_EQ(activeProfile(), path);
    EXPECT_EQ(cardCurves(), curves);

    // A second rebuild starts from the rebuilt file alone.
    ASSERT_TRUE(object->initFromProfile(path));
    ASSERT_TRUE(object->updateProfileWithAmbient(path, 80));
    DisplayProfile again(Logger::getLogger(QLatin1String(kProfileLoggerFileName)));
    ASSERT_TRUE(again.load(path));
    ASSERT_TRUE(again.initDisplayParams());
    EXPECT_TRUE(again.ambientLux(lux));
    EXPECT_EQ(lux, 80.0);
}

} // namespace AmbientRebuildChecks
