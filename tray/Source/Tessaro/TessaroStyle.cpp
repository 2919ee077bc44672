/*
 * Implements the skinned style as a proxy over Plastique or Fusion. It draws frames from
 * per-element piece images and takes its palette from skin.cfg in the images folder, which also
 * holds per-element encroachments. The constructor loads every piece image into a table indexed by
 * element, state and piece. It also reads the skin file, loads the radio, check box and progress
 * images, and starts a timer that pulses default buttons. Drawing looks up pieces by element, a
 * state derived from the option flags, and a piece index; any index outside the table gives the
 * empty pixmap. polish swaps in the skin palette, sets fonts by widget type, and records push
 * buttons so the timer can repaint them.
 */
#include "Source/Tessaro/TessaroStyle.h"

#include "LogLine.h"
#include "Common/Logger.h"
#include "Common/TrayDataFolders.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

#include <cmath>

inline namespace HuemaroTray {

namespace {

// Indexed by element number in loadPieces and readSkinFile, so the order must follow the element
// values that stateNames and pieceNames test.
const char* const kElementNames[] = {
    "Button",    "ButtonSmall", "TabsLarge",         "TabsSmall",        "FrameThin",         "TextField",
    "ScrollBar", "FrameLarge",  "PatchScanSelector", "RoundShadowFrame", "SquareShadowFrame", "ButtonGlow"};
// Each name's position is the state number under which its images are stored in pieces.
const char* const kButtonStates[] = {"Enabled", "Disabled", "EnabledPressed", "EnabledHover", "DisabledPressed"};
const char* const kTwoStates[] = {"Enabled", "Disabled"};
const char* const kOrientations[] = {"H", "V"};
// Frames use the first kFramePieceCount names and tabs use all 14; the last five names exist only
// for tabs.
const char* const kFramePieces[] = {"TL", "T", "TR", "R", "BR", "B", "BL", "L", "Fill", "IIL", "IL", "IT", "IR", "IIR"};
const char* const kScrollBarPieces[] = {"Button1",   "ButtonIcon1", "TrackCap1",   "TrackEnd1", "Track", "TrackEnd2",
                                        "TrackCap2", "Button2",     "ButtonIcon2", "ThumbCap1", "Thumb", "ThumbCap2"};

constexpr int kFramePieceCount = 9;
constexpr int kTabPieceCount = 14;
constexpr int kScrollBarPieceCount = 12;
// The glow phase wraps by this amount, so it stays within one period of the sine.
constexpr double kFullTurn = 6.283;

QStringList stateNames(int element)
{
    QStringList names;
    // Buttons have five states, the scroll bar has two orientations in place of states, and every
    // other element has two states.
    if (element == TessaroStyle::Button || element == TessaroStyle::ButtonSmall)
        for (const char* name : kButtonStates)
            names << QLatin1String(name);
    else if (element == TessaroStyle::ScrollBar)
        for (const char* name : kOrientations)
            names << QLatin1String(name);
    else
        for (const char* name : kTwoStates)
            names << QLatin1String(name);
    return names;
}

QStringList pieceNames(int element)
{
    QStringList names;
    if (element == TessaroStyle::ScrollBar) {
        for (const char* name : kScrollBarPieces)
            names << QLatin1String(name);
        return names;
    }
    const int count =
        element == TessaroStyle::TabsLarge || element == TessaroStyle::TabsSmall ? kTabPieceCount : kFramePieceCount;
    for (int i = 0; i < count; ++i)
        names << QLatin1String(kFramePieces[i]);
    return names;
}

// Plastique from the style plug-ins, else Fusion, which Qt always has.
QStyle* plastiqueOrFusion()
{
    QStyle* base = QStyleFactory::create(QStringLiteral("Plastique"));
    return base ? base : QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

TessaroStyle::TessaroStyle(const QString& imagesFolder)
    : QProxyStyle(plastiqueOrFusion())
    , images(imagesFolder.isEmpty() ? TrayDataFolders::images() + QLatin1Char('/') : imagesFolder)
{
    loadPieces();
    // Fills skin.palette, which polish later copies into the application palette, so it has to run
    // here before the style is installed.
    readSkinFile();
    radioOn = image(QStringLiteral("Radiobutton_ON.png"));
    radioOff = image(QStringLiteral("Radiobutton_OFF.png"));
    radioOnDisabled = image(QStringLiteral("Radiobutton_ONDisabled.png"));
    radioOffDisabled = image(QStringLiteral("Radiobutton_OFFDisabled.png"));
    checkBoxChecked = image(QStringLiteral("Checkbox_Pr.png"));
    checkBoxHover = image(QStringLiteral("Checkbox_Hov.png"));
    checkBoxUnchecked = image(QStringLiteral("Checkbox.png"));
    // Disabled check boxes reuse the enabled images.
    checkBoxCheckedDisabled = checkBoxChecked;
    checkBoxUncheckedDisabled = checkBoxUnchecked;
    progressGroove = image(QStringLiteral("ProgressbarGroove.png"));
    progressIndicator = image(QStringLiteral("ProgressbarIndicator.png"));
    connect(&glowTimer, &QTimer::timeout, this, &TessaroStyle::onGlowTimerUpdate);
    // The timer runs for the style's whole life; each tick advances the glow and repaints the
    // visible default buttons.
    glowTimer.start(kGlowIntervalMs);
}

TessaroStyle::~TessaroStyle() = default;

QStringList TessaroStyle::elementNames()
{
    QStringList names;
    for (const char* name : kElementNames)
        names << QLatin1String(name);
    return names;
}

QPixmap TessaroStyle::image(const QString& name) const
{
    // A missing file gives a null pixmap, which the drawing code treats as absent because its
    // width and height are 0.
    return QPixmap(images + name);
}

void TessaroStyle::loadPieces()
{
    const QStringList elements = elementNames();
    pieces.resize(ElementCount);
    for (int element = 0; element < ElementCount; ++element) {
        const QStringList states = stateNames(element);
        const QStringList names = pieceNames(element);
        pieces[element].resize(states.size());
        for (int state = 0; state < states.size(); ++state) {
            pieces[element][state].resize(names.size());
            // Example: element "Button", state "EnabledHover" and piece "TL" load
            // "ButtonEnabledHoverTL.png" from the images folder.
            for (int piece = 0; piece < names.size(); ++piece)
                pieces[element][state][piece] =
                    image(elements[element] + states[state] + names[piece] + QStringLiteral(".png"));
        }
    }
}

void TessaroStyle::readSkinFile()
{
    // Zeroed before reading, so every element has the entry applyLine needs, and an element
    // without a line keeps 0.
    skin.encroachment = QVector<int>(ElementCount, 0);
    const QString path = images + QStringLiteral("skin.cfg");
    // The result is ignored: a missing skin.cfg leaves a default QPalette and zero encroachments,
    // and nothing is logged.
    TessaroSkinFile::read(path, elementNames(), skin);
    for (const QString& problem : qAsConst(skin.problems))
        Logger::getLogger(QLatin1String(kTrayLoggerFileName))
            ->error(HUEMARO_SOURCE_POSITION, QStringLiteral("%1, %2; the line is left out.").arg(path, problem));
}

const QPixmap& TessaroStyle::skinPixmap(int element, int state, int piece) const
{
    // Every index is guarded, so a piece past an element's list gives the empty pixmap instead of
    // reading out of range.
    if (element < 0 || element >= pieces.size() || state < 0 || state >= pieces[element].size() || piece < 0
        || piece >= pieces[element][state].size())
        return emptyPixmap;
    return pieces[element][state][piece];
}

const QPixmap& TessaroStyle::skinPixmapForState(int element, State flags, int piece) const
{
    int state = Enabled;
    const bool enabled = flags & State_Enabled;
    // State_On counts as pressed, so a checked button uses the pressed images.
    const bool pressed = flags & (State_Sunken | State_On);
    switch (element) {
    case Button:
    case ButtonSmall:
        if (enabled)
            state = pressed ? EnabledPressed : (flags & State_MouseOver) ? EnabledHover : Enabled;
        else
            state = pressed ? DisabledPressed : Disabled;
        break;
    case TextField:
    case ScrollBar:
        // Text fields always use their first state; for the scroll bar, 0 is the first
        // orientation, "H", whatever the option says.
        state = 0;
        break;
    default:
        // With all flags clear (State_None), the element is drawn as enabled although
        // State_Enabled is missing.
        state = flags != State_None && !enabled ? Disabled : Enabled;
        break;
    }
    return skinPixmap(element, state, piece);
}

void TessaroStyle::drawSkinFrame(QPainter* painter, int element, const QStyleOption* option) const
{
    const QRect r = option->rect;
    // The borders are measured on TL for top and left, BL for bottom and TR for right; BR is drawn
    // at those sizes.
    const int top = pieceHeight(element, TL);
    const int bottom = pieceHeight(element, BL);
    const int left = pieceWidth(element, TL);
    const int right = pieceWidth(element, TR);
    const int middleWidth = r.width() - left - right;
    const int middleHeight = r.height() - top - bottom;
    // Example: a 20-pixel-wide rect with 12-pixel left and right corners gives middleWidth -4, so
    // each corner is clipped to its quarter and no top or bottom edge is drawn.
    const bool clipped = middleWidth < 0 || middleHeight < 0;
    // Too small for the corners: each corner keeps to its quarter.
    const QPoint centre(r.left() + r.width() / 2, r.top() + r.height() / 2);
    painter->save();
    auto corner = [&](int piece, const QPoint& at, const QRect& quarter) {
        if (clipped)
            painter->setClipRect(quarter);
        painter->drawPixmap(at, skinPixmapForState(element, option->state, piece));
    };
    // Each quarter stops one pixel short of the centre, so neighbouring quarters do not overlap.
    corner(TL, r.topLeft(), QRect(r.topLeft(), centre - QPoint(1, 1)));
    corner(TR, QPoint(r.right() - right + 1, r.top()),
           QRect(QPoint(centre.x(), r.top()), QPoint(r.right(), centre.y() - 1)));
    corner(BL, QPoint(r.left(), r.bottom() - bottom + 1),
           QRect(QPoint(r.left(), centre.y()), QPoint(centre.x() - 1, r.bottom())));
    corner(BR, QPoint(r.right() - right + 1, r.bottom() - bottom + 1), QRect(centre, r.bottomRight()));
    // Widens the clip back to the whole rect after the last corner's quarter.
    if (clipped)
        painter->setClipRect(r);
    if (middleWidth > 0) {
        const QPixmap& topPiece = skinPixmapForState(element, option->state, T);
        const QPixmap& bottomPiece = skinPixmapForState(element, option->state, B);
        // Edges are stretched over the gap between the corners; a missing piece, of width or
        // height 0, is skipped.
        if (topPiece.width() > 0)
            painter->drawPixmap(QRect(r.left() + left, r.top(), middleWidth, top), topPiece);
        if (bottomPiece.width() > 0)
            painter->drawPixmap(QRect(r.left() + left, r.bottom() - bottom + 1, middleWidth, bottom), bottomPiece);
    }
    if (middleHeight > 0) {
        const QPixmap& leftPiece = skinPixmapForState(element, option->state, L);
        const QPixmap& rightPiece = skinPixmapForState(element, option->state, R);
        if (leftPiece.height() > 0)
            painter->drawPixmap(QRect(r.left(), r.top() + top, left, middleHeight), leftPiece);
        if (rightPiece.height() > 0)
            painter->drawPixmap(QRect(r.right() - right + 1, r.top() + top, right, middleHeight), rightPiece);
    }
    const QPixmap& fill = skinPixmapForState(element, option->state, Fill);
    // The fill needs both gaps to be positive and is stretched over the inner area.
    if (middleWidth > 0 && middleHeight > 0 && !fill.isNull())
        painter->drawPixmap(QRect(r.left() + left, r.top() + top, middleWidth, middleHeight), fill);
    painter->restore();
}

void TessaroStyle::drawItemTextShadow(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                      bool enabled, const QString& text, QPalette::ColorRole) const
{
    // Draws only the shadow: the text offset by (3, 2) in the Dark colour, ignoring the given
    // role, so the text itself must be drawn separately.
    QStyle::drawItemText(painter, rect.translated(3, 2), flags, palette, enabled, text, QPalette::Dark);
}

void TessaroStyle::onGlowTimerUpdate()
{
    glowPhase += kGlowStep;
    if (glowPhase > kFullTurn)
        glowPhase -= kFullTurn;
    // Maps the sine onto 0 to 1 for the glow's strength.
    glow = std::sin(glowPhase) * 0.5 + 0.5;
    for (QPushButton* button : qAsConst(pushButtons))
        if (button->isVisible() && button->isDefault())
            button->update();
}

void TessaroStyle::onDefaultButtonDestroyed(QObject* widget)
{
    // Reached from destroyed, when the object is no longer a QPushButton, so the pointer is only
    // compared and never dereferenced.
    pushButtons.removeAll(static_cast<QPushButton*>(widget));
}

void TessaroStyle::polish(QPalette& palette)
{
    // Replaces the palette wholesale with the skin's, discarding what was passed in.
    palette = skin.palette;
}

void TessaroStyle::polish(QApplication* application)
{
    QProxyStyle::polish(application);
    QPalette palette = QApplication::palette();
    polish(palette);
    QApplication::setPalette(palette);
}

void TessaroStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // A font sized in pixels has a point size of -1; it keeps its size and family and gets only
    // the weight changes below.
    const bool hadPointSize = widget->font().pointSize() > 0;
    QFont font = widget->font();
    if (hadPointSize) {
        font.setWeight(63);
        font.setPointSize(10);
        font.setStyleStrategy(
            QFont::StyleStrategy(QFont::PreferDevice | QFont::PreferQuality | QFont::PreferAntialias));
        font.setFamily(QStringLiteral("Arial"));
        widget->setFont(font);
    }
    // Each push button is registered once and removed when it is destroyed, so the glow timer only
    // repaints live buttons.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        font.setWeight(63);
        button->setFont(font);
        if (!pushButtons.contains(button)) {
            connect(button, &QObject::destroyed, this, &TessaroStyle::onDefaultButtonDestroyed);
            pushButtons.append(button);
        }
    } else if (qobject_cast<QComboBox*>(widget)) {
        font.setWeight(63);
        widget->setFont(font);
    } else if (qobject_cast<QMessageBox*>(widget)) {
        QPalette palette = widget->palette();
        palette.setBrush(QPalette::Window, palette.color(QPalette::AlternateBase));
        widget->setPalette(palette);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Sunken labels get bright text and, when sized in points, 12 points; raised labels sized
        // in points shrink to 8.
        if (label->frameShadow() == QFrame::Sunken) {
            QPalette palette = label->palette();
            palette.setBrush(QPalette::WindowText, palette.color(QPalette::BrightText));
            label->setPalette(palette);
            font.setWeight(63);
            if (hadPointSize)
                font.setPointSize(12);
            label->setFont(font);
        } else if (label->frameShadow() == QFrame::Raised && hadPointSize) {
            font.setPointSize(8);
            label->setFont(font);
        }
    } else if (qobject_cast<QTabBar*>(widget)) {
        font.setWeight(63);
        // Tab bars get 12 points even when the font was sized in pixels.
        font.setPointSize(12);
        widget->setFont(font);
    }
}

int TessaroStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    // Disabled text is drawn plainly, without etching or dithering.
    if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace HuemaroTray
