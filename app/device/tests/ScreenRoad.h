// The measuring road on a real X screen, shared by the tests that run the
// display colorimeter plug-in: a patch of known colour under the default
// simulation's colorimeter (the centre of the screen), measured through the
// instrument model and compared with what the simulation predicts.
#pragma once

#include "DeviceModel.h"
#include "ScriptedDevice.h"
#include "tests/TestSupport.h"

#include "sim/simulation.h"
#include "sim/virtual_card.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace ScreenRoad {

inline constexpr char kSimulation[] = HUEMARO_SOURCE_DIR "/platform/sim/simulations/default.json";

// A window of one colour over the centre of the screen, shown until destroyed.
inline std::unique_ptr<QWidget> showPatch(const QColor& colour)
{
    auto patch = std::make_unique<QWidget>();
    patch->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    QPalette palette;
    palette.setColor(QPalette::Window, colour);
    patch->setPalette(palette);
    patch->setAutoFillBackground(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    patch->setGeometry(QRect(0, 0, 300, 300).translated(screen.center() - QPoint(150, 150)));
    patch->show();
    // The instrument reads the X server's screen: the patch is shown once the
    // server holds it, every pixel of it.
    const QRect area = patch->geometry();
    const auto onScreen = [&] {
        const QImage seen =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        if (seen.size() != area.size())
            return false;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                if (seen.pixelColor(x, y) != colour)
                    return false;
        return true;
    };
    EXPECT_TRUE(huemaro_test::eventuallyQt(onScreen)) << colour.name().toStdString() << " never reached the screen";
    return patch;
}

// Measures the patch with each calibration matrix (each selected in the
// instrument first) and compares with the simulation, within its noise.
// centre: the device centre whose run loop serves the plug-in (null when it
// runs in another process).
inline void expectPatchMeasured(DeviceModel* model, CVDeviceCenterRef centre, const QColor& colour)
{
    const auto simulation = huemaro::sim::Simulation::fromEnvironment();
    const huemaro::sim::Xyz predicted =
        simulation->xyzForPixelNoiseFree(0, colour.red(), colour.green(), colour.blue());
    int received = 0;
    const QMetaObject::Connection counting =
        QObject::connect(model, &DeviceModel::sgMeasurementReceived, [&] { ++received; });
    for (int calMatrix : {1, 0}) {
        SCOPED_TRACE(calMatrix);
        const int before = received;
        model->measure(calMatrix);
        EXPECT_TRUE(TestDevice::turnUntil(
            centre, [&] { return received > before; }, 20));
        EXPECT_EQ(model->error(), 0);
        const PatchMeasurementData measured = model->measurement();
        EXPECT_NEAR(measured.X, predicted.X, 0.02 * predicted.X + 0.01);
        EXPECT_NEAR(measured.Y, predicted.Y, 0.02 * predicted.Y + 0.01);
        EXPECT_NEAR(measured.Z, predicted.Z, 0.02 * predicted.Z + 0.01);
    }
    QObject::disconnect(counting);
}

} // namespace ScreenRoad
