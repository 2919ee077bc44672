// The wrapping label, check box and radio button of the preferences dialog:
// clicks on the label or the indicator act on the outer button, and a
// narrowed label asks for the height its text needs.
#include "Source/WideWrapLabel.h"
#include "Source/WrapButtons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Widgets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tray_widgets_test";
        static char* argv[] = {name, nullptr};
        // Kept to the end: destroyed among the other statics it would outlive Qt's own.
        new QApplication(argc, argv);
    }
};

TEST_F(Widgets, AClickOnTheLabelOrTheIndicatorTogglesTheCheckBoxOnce)
{
    WrapCheckBox box;
    box.setWrappedText(QStringLiteral("Remind me to re-profile this display every"));
    box.resize(300, 40);
    box.show();
    EXPECT_EQ(box.text(), box.label()->text());
    QSignalSpy toggled(&box, &QAbstractButton::toggled);
    QSignalSpy released(&box, &QAbstractButton::released);
    QSignalSpy clicked(&box, &QAbstractButton::clicked);

    QTest::mouseClick(box.label(), Qt::LeftButton);
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(box.indicator()->isChecked());
    QTest::mouseClick(box.indicator(), Qt::LeftButton);
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(box.indicator()->isChecked());
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(released.count(), 2);
    EXPECT_EQ(clicked.count(), 0);

    // Setting the state from code reaches the indicator too.
    box.setChecked(true);
    EXPECT_TRUE(box.indicator()->isChecked());

    box.setEnabled(false);
    QTest::mouseClick(box.label(), Qt::LeftButton);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(toggled.count(), 3);
}

TEST_F(Widgets, AnExclusiveRadioButtonStaysCheckedWhenClickedAgain)
{
    QWidget parent;
    auto* first = new WrapRadioButton(&parent);
    auto* second = new WrapRadioButton(&parent);
    first->setWrappedText(QStringLiteral("Monitor & automatically correct for ambient light changes"));
    second->setWrappedText(QStringLiteral("Monitor & notify me about significant ambient light changes"));
    parent.show();
    EXPECT_FALSE(first->indicator()->autoExclusive());

    QTest::mouseClick(first->label(), Qt::LeftButton);
    EXPECT_TRUE(first->isChecked());
    EXPECT_TRUE(first->indicator()->isChecked());
    QTest::mouseClick(first->label(), Qt::LeftButton);
    EXPECT_TRUE(first->isChecked());
    QTest::mouseClick(second->indicator(), Qt::LeftButton);
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked());
    EXPECT_FALSE(first->indicator()->isChecked());
}

TEST_F(Widgets, ANarrowedLabelAsksForTheHeightOfItsWrappedText)
{
    WideWrapLabel label;
    label.setText(QStringLiteral("Enable ambient light monitoring and check every so often, on every display"));
    // Before any resize: the hint of the text on one line.
    const QSize oneLine = label.sizeHint();
    label.resize(oneLine);
    label.show(); // hidden widgets get their resize events only when shown
    label.resize(60, oneLine.height());
    EXPECT_GT(label.heightForWidth(60), oneLine.height());
    EXPECT_GE(label.sizeHint().height(), label.heightForWidth(60));
}

} // namespace
