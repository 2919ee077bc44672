// The patch-shown notice against the real screen: once it arrives, another X
// client (as the simulated instrument is) must read the new colour from the
// root window, also when the colour did not change. Included by one test per
// Qt Quick renderer, which chooses it before the first window.
#pragma once

#include "PatchShownNotifier.h"
#include "TestSupport.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace PatchShownChecks {

// The root window's pixel at (x, y), read through a connection of its own.
inline QColor screenPixel(int x, int y)
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return {};
    XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return QColor(static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                  static_cast<int>(pixel & 0xff));
}

class PatchShownTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::application<QApplication>(); }

    void SetUp() override
    {
        window.setLayout(new QVBoxLayout);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        auto* view = new QQuickWidget(&window);
        view->setResizeMode(QQuickWidget::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("data:text/plain,import QtQuick 2.12; Rectangle { color: \"black\" }")));
        ASSERT_EQ(view->status(), QQuickWidget::Ready);
        window.layout()->addWidget(view);
        window.setGeometry(0, 0, 400, 300);
        window.show();
        patch = view->rootObject();
        QObject::connect(&notifier, &PatchShownNotifier::shown, [this] { ++notices; });
        ASSERT_TRUE(huemaro_test::eventuallyQt([this] { return screenPixel(200, 150) == QColor(Qt::black); }));
    }

    // Sets the colour, watches, and answers whether the notice came.
    bool show(const QColor& color)
    {
        patch->setProperty("color", color);
        const int before = notices;
        notifier.watch(patch);
        return huemaro_test::eventuallyQt([&] { return notices > before; });
    }

    QWidget window;
    QQuickItem* patch = nullptr;
    PatchShownNotifier notifier;
    int notices = 0;
};

TEST_F(PatchShownTest, NoticeComesOnceTheColourIsOnTheScreen)
{
    for (const QColor& color : {QColor(255, 0, 0), QColor(0, 200, 0), QColor(0, 200, 0), QColor(12, 34, 255)}) {
        ASSERT_TRUE(show(color)) << color.name().toStdString();
        // Read at once: no waiting between the notice and the reading.
        EXPECT_EQ(screenPixel(200, 150).name().toStdString(), color.name().toStdString());
    }
    EXPECT_EQ(notices, 4);
}

TEST_F(PatchShownTest, ItemOutsideAViewGetsNoNotice)
{
    QQuickItem loose;
    notifier.watch(&loose);
    notifier.watch(nullptr);
    EXPECT_FALSE(huemaro_test::eventuallyQt([this] { return notices > 0; }, 0.3));
}

} // namespace PatchShownChecks
