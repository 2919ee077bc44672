// Item capture: a black picture of the target's size with the target's direct
// children drawn at its origin, taken from a real Qt Quick scene.
#include "ItemCaptor.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml>
#include <gtest/gtest.h>

namespace {

const char kScene[] = R"(
import QtQuick 2.12
import test.capture 1.0
Item {
    width: 300; height: 200
    Rectangle {
        objectName: "target"
        x: 30; y: 40; width: 100; height: 80
        color: "red"
        Rectangle { width: 40; height: 30; color: "#00ff00" }
        Rectangle {
            x: 60; y: 50; width: 20; height: 20; color: "blue"
            Rectangle { width: 5; height: 5; color: "white" }
        }
    }
    Rectangle { objectName: "bare"; x: 200; width: 50; height: 60; color: "yellow" }
    ItemCaptor { objectName: "captor"; x: 150; y: 100 }
}
)";

class ItemCaptorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestSupport::application<QGuiApplication>();
        qmlRegisterType<ItemCaptor>("test.capture", 1, 0, "ItemCaptor");
    }

    void SetUp() override
    {
        QQmlComponent component(view.engine());
        component.setData(kScene, QUrl());
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.setContent(QUrl(), &component, component.create());
        view.show();
        ASSERT_TRUE(huemaro_test::eventuallyQt([this] { return view.isExposed(); }));
        captor = view.rootObject()->findChild<ItemCaptor*>(QStringLiteral("captor"));
        ASSERT_NE(captor, nullptr);
        QObject::connect(captor, &ItemCaptor::sgCaptured, [this] { ++captures; });
    }

    QQuickItem* item(const char* name) const { return view.rootObject()->findChild<QQuickItem*>(QLatin1String(name)); }

    QQuickView view;
    ItemCaptor* captor = nullptr;
    int captures = 0;
};

TEST_F(ItemCaptorTest, TheChildrenAreDrawnAtTheOriginOnBlack)
{
    captor->onCaptureItem(item("target"));
    ASSERT_TRUE(huemaro_test::eventuallyQt([this] { return captures == 1; }));
    const QImage shot = captor->snapshot();
    ASSERT_EQ(shot.size(), QSize(100, 80));
    EXPECT_EQ(captor->width(), 100);
    EXPECT_EQ(captor->height(), 80);
    // Each child with its own children, at the origin, later children on top.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(30, 10), QColor(0, 255, 0));
    // Where no child is drawn the picture stays black: the target itself is not drawn.
    EXPECT_EQ(shot.pixelColor(90, 70), QColor(Qt::black));
}

TEST_F(ItemCaptorTest, ATargetWithoutChildrenGivesABlackPictureOfItsSize)
{
    captor->onCaptureItem(item("bare"));
    ASSERT_EQ(captures, 1);
    const QImage shot = captor->snapshot();
    ASSERT_EQ(shot.size(), QSize(50, 60));
    EXPECT_EQ(shot.pixelColor(25, 30), QColor(Qt::black));
}

TEST_F(ItemCaptorTest, NoTargetOrClearingDropsThePicture)
{
    captor->onCaptureItem(item("bare"));
    ASSERT_FALSE(captor->snapshot().isNull());
    captor->onCaptureItem(nullptr);
    EXPECT_TRUE(captor->snapshot().isNull());
    EXPECT_EQ(captor->width(), 0);

    captor->onCaptureItem(item("target"));
    // Cleared before the grab arrives: the late picture is dropped.
    captor->onClear();
    EXPECT_TRUE(captor->snapshot().isNull());
    huemaro_test::eventuallyQt([] { return false; }, 0.3);
    EXPECT_TRUE(captor->snapshot().isNull());
    EXPECT_EQ(captures, 1);
}

} // namespace
