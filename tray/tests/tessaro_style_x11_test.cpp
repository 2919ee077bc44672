// The skinned style under Xvfb: its skin file, the pieces it draws for the
// primitives, its metrics, the glow, a small gallery of widgets compared
// with reference images kept beside this test, a skin without its images or
// file, and the product's style choice.
#include "Common/Logger.h"
#include "Source/ProductStyle.h"
#include "SkinFixtures.h"
#include "Source/Tessaro/TessaroSkinFile.h"
#include "Source/Tessaro/TessaroStyle.h"
#include "Common/TrayDataFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tests the skinned style in a full QApplication. It covers how the skin-file parser changes a
// palette and the per-element encroachments and reports bad lines, which pieces and metrics the
// style gives, how its glow level moves on timer ticks, and how whole widgets look. SetUp gives
// each test an empty temporary folder and restores Fusion with its standard palette, so a style
// installed by one test does not reach the next. The fixtures write skin images and the skin file
// into that folder. Picture tests compare a grab of one fixed widget gallery with PNG references
// in the source tree, allowing a share of differing pixels below 1%.
const QString kReferenceFolder = QStringLiteral(HUEMARO_SOURCE_DIR "/tray/tests/tessaro/");

const QByteArray kSkinFile = "palette window 224 228 232\n"
                             "palette text 20 20 20\n"
                             "palette disabled_text 128 128 128\n"
                             "palette Normal-ButtonText 10 30 90\n"
                             "palette highlightedtext 250 250 250\n"
                             "TabsSmall encroachment 3\n"
                             "ButtonGlow palette text 1 2 3\n"
                             "Butten encroachment 2\n"
                             "\n";

QString trayLogText()
{
    // Reads the whole tray log, where the style writes the problems in its skin file. An
    // unreadable log gives empty text, so a contains check then simply fails.
    QFile file(Logger::getLogger(QLatin1String(kTrayLoggerFileName))->filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The share of pixels whose colour differs by more than a little in a channel.
double differingShare(const QImage& left, const QImage& right)
{
    // Pictures of different sizes count as wholly different, so a gallery of the wrong size always
    // fails.
    if (left.size() != right.size())
        return 1.0;
    // Both pictures are converted to one 32-bit format, so pixel() returns comparable ARGB values
    // whatever format the reference PNG loaded in.
    const QImage a = left.convertToFormat(QImage::Format_ARGB32);
    const QImage b = right.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A channel must differ by more than 24 of 255 for the pixel to count, and alpha is
            // not compared.
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24
                || std::abs(qBlue(p) - qBlue(q)) > 24)
                ++differing;
        }
    // For example, the 420 by 300 gallery has 126000 pixels, so 1260 differing pixels give exactly
    // 0.01, which the caller already treats as a failure.
    return double(differing) / (a.width() * a.height());
}

// A fixed arrangement of the widgets the style draws, without layouts, so
// that only the style decides what each looks like.
std::unique_ptr<QWidget> gallery()
{
    // The fixed size matches the children's geometry, so the grab has the same size in every run;
    // any other size would make the comparison report 1.0.
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(420, 300);
    // Each widget is reparented to the window, which then owns it and deletes it along with
    // itself.
    auto place = [&window](QWidget* widget, int x, int y, int width, int height) {
        widget->setParent(window.get());
        widget->setGeometry(x, y, width, height);
    };
    auto* button = new QPushButton(QStringLiteral("Measure"));
    place(button, 10, 10, 110, 34);
    // This 10 by 10 button is smaller than the normal button's corners, the case the primitive
    // test expects to draw with the small-button pieces.
    auto* small = new QPushButton(QStringLiteral("x"));
    place(small, 130, 10, 10, 10);
    auto* flat = new QPushButton(QStringLiteral("Flat"));
    flat->setFlat(true);
    place(flat, 150, 10, 60, 34);
    auto* checked = new QCheckBox(QStringLiteral("On"));
    checked->setChecked(true);
    place(checked, 10, 54, 80, 20);
    auto* unchecked = new QCheckBox(QStringLiteral("Off"));
    place(unchecked, 100, 54, 80, 20);
    auto* disabled = new QCheckBox(QStringLiteral("Gone"));
    disabled->setEnabled(false);
    place(disabled, 190, 54, 80, 20);
    auto* radio = new QRadioButton(QStringLiteral("One"));
    radio->setChecked(true);
    place(radio, 10, 80, 80, 20);
    place(new QRadioButton(QStringLiteral("Two")), 100, 80, 80, 20);
    auto* edit = new QLineEdit(QStringLiteral("250 lux"));
    place(edit, 10, 106, 150, 26);
    auto* progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(40);
    progress->setTextVisible(false);
    place(progress, 10, 140, 200, 24);
    auto* busy = new QProgressBar;
    // A range of 0 to 0 makes the bar busy, and QProgressBar leaves its value unchanged when asked
    // for 30, which lies outside that range.
    busy->setRange(0, 0);
    busy->setValue(30);
    busy->setTextVisible(false);
    place(busy, 220, 140, 190, 24);
    auto* group = new QGroupBox(QStringLiteral("Right"));
    group->setAlignment(Qt::AlignRight);
    place(group, 230, 10, 180, 60);
    auto* frame = new QFrame;
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place(frame, 230, 80, 80, 50);
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Display"));
    tabs->addTab(new QWidget, QStringLiteral("Room"));
    place(tabs, 10, 172, 200, 90);
    auto* scroll = new QScrollBar(Qt::Horizontal);
    scroll->setRange(0, 100);
    scroll->setPageStep(20);
    scroll->setValue(30);
    place(scroll, 220, 180, 190, 16);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Every minute"), QStringLiteral("Every hour")});
    place(combo, 220, 210, 190, 34);
    return window;
}

// The gallery's picture against the reference of that name; with
// HUEMARO_UPDATE_REFERENCES set the reference is written instead.
void expectLikeReference(const QImage& picture, const QString& name)
{
    const QString path = kReferenceFolder + name;
    // Any non-empty value of the variable saves the picture over the reference and returns, so
    // such a run compares nothing.
    if (!qEnvironmentVariableIsEmpty("HUEMARO_UPDATE_REFERENCES")) {
        ASSERT_TRUE(picture.save(path, "PNG"));
        return;
    }
    const QImage reference(path);
    // A missing reference stops the test here, naming its path, instead of comparing against a
    // null image.
    ASSERT_FALSE(reference.isNull()) << path.toStdString();
    const double share = differingShare(picture, reference);
    EXPECT_LT(share, 0.01) << name.toStdString() << ": " << share * 100 << "% of the pixels differ";
    // On failure the picture is saved under the build tree's tests folder with the reference's
    // name, ready to set beside the reference.
    if (share >= 0.01)
        picture.save(QStringLiteral(HUEMARO_BINARY_DIR "/tests/") + name, "PNG");
}

class SkinnedStyle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These are static because Qt requires argc and argv to stay valid for the whole life of
        // the application object, which is never deleted.
        static int argc = 1;
        static char name[] = "tessaro style test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // kept to the end, as Qt's own statics need
    }

    void SetUp() override
    {
        // Each test gets its own fresh temporary folder, removed with the fixture. images holds
        // its path with a trailing slash, the form the style's image folder takes.
        ASSERT_TRUE(folder.isValid());
        images = folder.path() + QStringLiteral("/");
        // Each test starts from the same look, whatever the one before left.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Fusion's standard palette replaces any skin palette that an earlier test's style had set
        // on the application.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    QTemporaryDir folder;
    QString images;
};

TEST_F(SkinnedStyle, SkinFileLinesSetThePaletteAndEncroachmentOthersAreReported)
{
    // applyLine matches a line's first word against these names by index and ignores case, as
    // "tabssmall" shows.
    const QStringList elements = TessaroStyle::elementNames();
    TessaroSkinSettings settings;
    // The encroachment vector needs one zeroed entry per element before lines can set entries by
    // index.
    settings.encroachment = QVector<int>(elements.size(), 0);
    const QPalette before = settings.palette;
    int line = 0;
    auto apply = [&](const char* text) { TessaroSkinFile::applyLine(QLatin1String(text), ++line, elements, settings); };

    // A group-prefixed role sets only that group: disabled_text changes the Disabled group and
    // leaves Active text as before.
    apply("palette disabled_text 128 128 128");
    EXPECT_EQ(settings.palette.color(QPalette::Disabled, QPalette::Text), QColor(128, 128, 128));
    EXPECT_EQ(settings.palette.color(QPalette::Active, QPalette::Text), before.color(QPalette::Active, QPalette::Text));
    // The keyword ignores case, and a role given without a group sets all three groups.
    apply("PALETTE text 0 0 0");
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(settings.palette.color(group, QPalette::Text), QColor(0, 0, 0));
    // The "normal/" prefix reaches the Active group, and a component that is not a number reads as
    // 0 rather than rejecting the line.
    apply("palette normal/highlight 1 2 x");
    EXPECT_EQ(settings.palette.color(QPalette::Active, QPalette::Highlight), QColor(1, 2, 0));
    // Leading, repeated and trailing blanks and a final newline are all ignored.
    apply("  tabssmall   Encroachment 3\n");
    EXPECT_EQ(settings.encroachment[TessaroStyle::TabsSmall], 3);
    // A ButtonGlow line and an empty line are both accepted without any problem being reported.
    apply("ButtonGlow palette text 1 2 3");
    apply("");
    EXPECT_TRUE(settings.problems.isEmpty()) << settings.problems.join('\n').toStdString();

    // Each of these changes nothing and is reported with its line.
    const QPalette kept = settings.palette;
    // The texts are an unknown role, a colour missing a component, a Frame encroachment line, an
    // encroachment without a value, a lone element name and an unknown property word.
    const char* const malformed[] = {"palette nosuchrole 1 2 3", "palette text 1 2", "Frame encroachment 2",
                                     "Button encroachment",      "Button",           "Button colour 1 2 3"};
    for (const char* text : malformed)
        apply(text);
    EXPECT_EQ(settings.palette, kept);
    // The rejected Button lines leave Button's encroachment at its starting zero.
    EXPECT_EQ(settings.encroachment[TessaroStyle::Button], 0);
    ASSERT_EQ(settings.problems.size(), 6) << settings.problems.join('\n').toStdString();
    EXPECT_TRUE(settings.problems[0].startsWith(QStringLiteral("line 7: ")));
}

TEST_F(SkinnedStyle, PiecesMetricsAndTheGlowFollowTheSkin)
{
    // The fixtures write the skin text and images into the folder before the style is constructed
    // from it, and the palette checks below show the constructor has read the file.
    ASSERT_TRUE(SkinFixtures::writeSkin(images, kSkinFile));
    TessaroStyle style(images);
    EXPECT_EQ(style.skinPalette().color(QPalette::Disabled, QPalette::Text), QColor(128, 128, 128));
    EXPECT_EQ(style.skinPalette().color(QPalette::Active, QPalette::ButtonText), QColor(10, 30, 90));
    // The problem is logged with the skin file's full path and its line number, 8 here.
    EXPECT_TRUE(trayLogText().contains(QStringLiteral("%1skin.cfg, line 8: no skin element \"Butten\"").arg(images)))
        << trayLogText().toStdString();

    // Out-of-range indexes give the empty piece.
    EXPECT_EQ(style.skinPixmap(TessaroStyle::Button, 4, TessaroStyle::Fill).size(), QSize(1, 1));
    EXPECT_TRUE(style.skinPixmap(TessaroStyle::Button, 5, TessaroStyle::TL).isNull());
    EXPECT_TRUE(style.skinPixmap(TessaroStyle::FrameThin, 0, TessaroStyle::IL).isNull());
    EXPECT_FALSE(style.skinPixmap(TessaroStyle::TabsSmall, 1, TessaroStyle::IIR).isNull());
    EXPECT_TRUE(style.skinPixmap(TessaroStyle::ElementCount, 0, 0).isNull());

    // Rounded tabs: the inner top's height less the encroachment less 2.
    QStyleOptionTab tab;
    tab.shape = QTabBar::RoundedNorth;
    // With the skin's TabsSmall encroachment of 3, the vertical space is 24 - 3 - 2 = 19, and that
    // same 3 is the base overlap.
    EXPECT_EQ(style.pixelMetric(QStyle::PM_TabBarTabVSpace, &tab, nullptr), 24 - 3 - 2);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_TabBarBaseOverlap, &tab, nullptr), 3);
    tab.shape = QTabBar::TriangularNorth;
    // Triangular tabs subtract no encroachment, giving 24 - 2 = 22.
    EXPECT_EQ(style.pixelMetric(QStyle::PM_TabBarTabVSpace, &tab, nullptr), 24 - 2);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_TabBarTabHSpace, &tab, nullptr), 16);
    // 1 / 2 is integer division, so the expected margin is 6.
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, nullptr), 6 + 1 / 2);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, nullptr), 13);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_DialogButtonsButtonHeight, nullptr, nullptr), 500);
    EXPECT_EQ(style.styleHint(QStyle::SH_EtchDisabledText, nullptr, nullptr, nullptr), 0);

    // The panels each primitive draws, seen at a corner and in the middle.
    struct Case {
        const char* what;
        QStyle::PrimitiveElement primitive;
        QSize size;
        QStyle::State state;
        bool flat;
        // corner is the exact colour expected at the top-left pixel and middle the colour at the
        // centre. middle's alpha also decides whether the bottom-right pixel must be painted at
        // all.
        QColor corner;
        QColor middle;
    };
    // Fully transparent: for the flat button and the focus rectangle, the checked pixels must stay
    // as they were filled.
    const QColor none(0, 0, 0, 0);
    const Case cases[] = {
        {"button",
         QStyle::PE_PanelButtonCommand,
         {40, 30},
         QStyle::State_Enabled,
         false,
         SkinFixtures::pieceColour(TessaroStyle::Button, 0, TessaroStyle::TL),
         SkinFixtures::pieceColour(TessaroStyle::Button, 0, TessaroStyle::Fill)},
        {"pressed button",
         QStyle::PE_PanelButtonCommand,
         {40, 30},
         QStyle::State_Enabled | QStyle::State_Sunken,
         false,
         SkinFixtures::pieceColour(TessaroStyle::Button, TessaroStyle::EnabledPressed, TessaroStyle::TL),
         SkinFixtures::pieceColour(TessaroStyle::Button, TessaroStyle::EnabledPressed, TessaroStyle::Fill)},
        {"button smaller than its corners",
         QStyle::PE_PanelButtonCommand,
         {10, 10},
         QStyle::State_Enabled,
         false,
         SkinFixtures::pieceColour(TessaroStyle::ButtonSmall, 0, TessaroStyle::TL),
         SkinFixtures::pieceColour(TessaroStyle::ButtonSmall, 0, TessaroStyle::BR)},
        {"flat button", QStyle::PE_PanelButtonCommand, {40, 30}, QStyle::State_Enabled, true, none, none},
        {"text field",
         QStyle::PE_PanelLineEdit,
         {40, 30},
         QStyle::State_Enabled,
         false,
         SkinFixtures::pieceColour(TessaroStyle::TextField, 0, TessaroStyle::TL),
         SkinFixtures::pieceColour(TessaroStyle::TextField, 0, TessaroStyle::Fill)},
        {"disabled frame",
         QStyle::PE_Frame,
         {40, 30},
         QStyle::State_Raised,
         false,
         SkinFixtures::pieceColour(TessaroStyle::FrameThin, 1, TessaroStyle::TL),
         SkinFixtures::pieceColour(TessaroStyle::FrameThin, 1, TessaroStyle::Fill)},
        {"focus rectangle", QStyle::PE_FrameFocusRect, {40, 30}, QStyle::State_Enabled, false, none, none},
        {"patch selector",
         TessaroStyle::PE_PatchScanSelector,
         {40, 30},
         QStyle::State_Enabled,
         false,
         SkinFixtures::pieceColour(TessaroStyle::PatchScanSelector, 0, TessaroStyle::TL),
         SkinFixtures::pieceColour(TessaroStyle::PatchScanSelector, 0, TessaroStyle::Fill)},
    };
    for (const Case& c : cases) {
        QImage image(c.size, QImage::Format_ARGB32);
        // Starting from transparency lets an undrawn pixel compare equal to none.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // A button option is passed for every primitive so that the flat feature can be set where
        // a case needs it.
        QStyleOptionButton option;
        option.rect = QRect(QPoint(0, 0), c.size);
        option.state = c.state;
        option.features = c.flat ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        style.drawPrimitive(c.primitive, &option, &painter, nullptr);
        painter.end();
        EXPECT_EQ(image.pixel(0, 0), c.corner.rgba()) << c.what;
        // The bottom-right pixel must be painted exactly when the expected middle is visible. For
        // the 10 by 10 button, middle is the BR piece's colour.
        EXPECT_EQ(qAlpha(image.pixel(c.size.width() - 1, c.size.height() - 1)) > 0, c.middle.alpha() > 0) << c.what;
        // Only the 40-wide panels have their centre checked for the middle colour; the 10 by 10
        // case is checked at its corners alone.
        if (c.size.width() > 12) {
            EXPECT_EQ(image.pixel(c.size.width() / 2, c.size.height() / 2), c.middle.rgba()) << c.what;
        }
    }

    // The slider: the usable length is the bar's less the track caps and 31.
    QStyleOptionSlider bar;
    bar.orientation = Qt::Horizontal;
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.rect = QRect(0, 0, 200, 16);
    bar.minimum = 0;
    bar.maximum = 0;
    bar.pageStep = 10;
    // The usable length is 199 - 4 - 4 - 31 = 160. With maximum equal to minimum there is no
    // range, so the slider spans all of it.
    const int usable = 199 - 4 - 4 - 31;
    auto slider = [&] { return style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, nullptr); };
    EXPECT_EQ(slider().width(), usable) << "no range: the whole usable length";
    // The slider begins 4 + 17 = 21 pixels from the bar's left edge.
    EXPECT_EQ(slider().left(), 4 + 17);
    bar.maximum = 100;
    bar.pageStep = 0;
    // A page step of 0 cannot give the slider a length, so it takes the style's minimum slider
    // length.
    EXPECT_EQ(slider().width(), style.pixelMetric(QStyle::PM_ScrollBarSliderMin, &bar, nullptr));
    bar.pageStep = 100;
    // A page step equal to the range of 100 gives half the usable length, 160 / 2 = 80.
    EXPECT_EQ(slider().width(), usable / 2);
    bar.sliderPosition = 100;
    // At the maximum position the slider's right edge is the last usable pixel, 21 + 160 - 1 =
    // 180.
    EXPECT_EQ(slider().right(), 4 + 17 + usable - 1);

    // No tick yet: no glow. Then sin(phase) x 0.5 + 0.5, a full period in 40 ticks.
    EXPECT_EQ(style.glowLevel(), 0.0);
    for (int tick = 1; tick <= 40; ++tick) {
        style.onGlowTimerUpdate();
        double phase = tick * TessaroStyle::kGlowStep;
        // The expected phase wraps once it passes 6.283, so after 40 ticks it is back near zero.
        if (phase > 6.283)
            phase -= 6.283;
        // ASSERT stops at the first wrong tick and names it, rather than reporting every tick
        // after it.
        ASSERT_NEAR(style.glowLevel(), std::sin(phase) * 0.5 + 0.5, 1e-9) << tick;
    }
    // Back near phase zero, sin is near 0, so the level returns to about 0.5.
    EXPECT_NEAR(style.glowLevel(), 0.5, 0.01);
}

TEST_F(SkinnedStyle, TheGalleryLooksLikeItsReference)
{
    ASSERT_TRUE(SkinFixtures::writeSkin(images, kSkinFile));
    // QApplication takes ownership of the style it is given.
    QApplication::setStyle(new TessaroStyle(images));
    const std::unique_ptr<QWidget> window = gallery();
    expectLikeReference(window->grab().toImage(), QStringLiteral("gallery.png"));
}

TEST_F(SkinnedStyle, WithoutImagesOrSkinFileNothingIsSkinnedAndNothingBreaks)
{
    QApplication::setStyle(new TessaroStyle(images)); // an empty folder
    auto* style = qobject_cast<TessaroStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    // With no skin file the palette equals a default QPalette and the indicator width is 0, yet
    // the gallery must still render into a picture.
    EXPECT_EQ(style->skinPalette(), QPalette());
    EXPECT_EQ(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, nullptr), 0);
    const std::unique_ptr<QWidget> window = gallery();
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    expectLikeReference(picture, QStringLiteral("gallery-without-skin.png"));
}

TEST_F(SkinnedStyle, EachProductGetsItsStyle)
{
    const QOcProxyStyle proxy;
    for (QStyle::StyleHint hint : {QStyle::SH_Menu_SubMenuPopupDelay, QStyle::SH_ComboBox_Popup,
                                   QStyle::SH_Menu_SloppySubMenus, QStyle::SH_UnderlineShortcut})
        EXPECT_EQ(proxy.styleHint(hint, nullptr, nullptr, nullptr), 0) << hint;

    // The skinned style takes its images from the program's folder.
    installProductStyle(8);
    auto* skinned = qobject_cast<TessaroStyle*>(QApplication::style());
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->imagesFolder(), TrayDataFolders::images() + QStringLiteral("/"));
    installProductStyle(11);
    // Code 11 leaves the same style object installed and sets no style sheet.
    EXPECT_EQ(QApplication::style(), skinned);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());

    // The style sheet wraps the proxy style, which still answers.
    installProductStyle(9);
    // Code 9 sets a style sheet, yet hints asked of the application style still come back as 0, as
    // the proxy answers them.
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ComboBox_Popup, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, nullptr, nullptr), 0);
}

} // namespace
