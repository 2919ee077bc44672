// The skinned style's drawing, geometry and size rules: which element,
// state and piece each primitive, control and complex control is drawn
// with, and the metrics that follow from the pieces.
#include "Source/Tessaro/TessaroStyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>
#include <utility>

inline namespace HuemaroTray {

namespace {

// Rounded shapes select the TabsSmall pieces in tabElement and in the CT_TabWidget size;
// triangular shapes select TabsLarge.
bool isRoundedTab(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedNorth || shape == QTabBar::RoundedSouth || shape == QTabBar::RoundedWest
           || shape == QTabBar::RoundedEast;
}

// Both families' West and East shapes count as vertical; drawTabLabel rotates their text, and
// tabEnds leaves them unswapped under right-to-left.
bool isVerticalTab(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast || shape == QTabBar::TriangularWest
           || shape == QTabBar::TriangularEast;
}

// Whether the tab is the first and the last of its row, in drawing order.
std::pair<bool, bool> tabEnds(const QStyleOptionTab& tab)
{
    // OnlyOneTab counts as both first and last, so a lone tab gets both outer pieces, IIL on the
    // left and IIR on the right.
    bool first = tab.position == QStyleOptionTab::Beginning || tab.position == QStyleOptionTab::OnlyOneTab;
    bool last = tab.position == QStyleOptionTab::End || tab.position == QStyleOptionTab::OnlyOneTab;
    // In a right-to-left horizontal row the Beginning tab is drawn at the right end, so the swap
    // makes "first" mean leftmost in drawing. Vertical rows are not mirrored and keep the logical
    // order.
    if (tab.direction == Qt::RightToLeft && !isVerticalTab(tab.shape))
        std::swap(first, last);
    return {first, last};
}

// The tiles of the pixmap over the rectangle, from its left.
void tile(QPainter* painter, const QRect& rect, const QPixmap& pixmap)
{
    // drawTiledPixmap repeats the pixmap from the rectangle's top-left. The guard skips missing
    // pieces and empty or inverted rectangles, such as the progress groove when the bar is shorter
    // than its frame borders.
    if (!pixmap.isNull() && rect.width() > 0 && rect.height() > 0)
        painter->drawTiledPixmap(rect, pixmap);
}

} // namespace

// Any option that is not a QStyleOptionTab, including a null one, gives TabsLarge. pixelMetric
// calls this for every metric, whatever option it receives.
int TessaroStyle::tabElement(const QStyleOption* option)
{
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    return tab && isRoundedTab(tab->shape) ? TabsSmall : TabsLarge;
}

void TessaroStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const QRect r = option->rect;
    switch (element) {
    case PE_Frame: {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        const auto* group = qobject_cast<const QGroupBox*>(widget);
        // Only a group box whose alignment includes AlignRight, drawn with a version 2 or later
        // frame option, gets the FrameLarge pieces. Every other frame, group box or not, uses
        // FrameThin.
        const bool large = frame && frame->version >= 2 && group && (group->alignment() & Qt::AlignRight);
        drawSkinFrame(painter, large ? FrameLarge : FrameThin, option);
        return;
    }
    case PE_FrameDefaultButton:
        // The glow's opacity is the value onGlowTimerUpdate steps on each timer tick. save and
        // restore keep that opacity from leaking into whatever the painter draws next.
        painter->save();
        painter->setOpacity(glow);
        drawSkinFrame(painter, ButtonGlow, option);
        painter->restore();
        return;
    case PE_FrameFocusRect:
        // Focus rectangles are never drawn.
        return;
    case PE_PanelButtonCommand: {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // Flat buttons and non-button options get no panel at all; the label is still drawn by
        // CE_PushButtonLabel.
        if (!button || (button->features & QStyleOptionButton::Flat))
            return;
        // The full Button frame is used only when the rectangle can hold its corner pieces. With
        // TL and TR 10 pixels wide, a button 19 pixels wide falls back to ButtonSmall.
        const bool fits = r.width() >= pieceWidth(Button, TL) + pieceWidth(Button, TR)
                          && r.height() >= pieceHeight(Button, TL) + pieceHeight(Button, BL);
        drawSkinFrame(painter, fits ? Button : ButtonSmall, option);
        return;
    }
    case PE_PanelLineEdit:
        drawSkinFrame(painter, TextField, option);
        return;
    case PE_IndicatorArrowDown: {
        // The arrow is placed against the widget's rectangle, not the option's, so it sits at the
        // combo box's right edge. For a widget with right edge 99 the base runs from x 84 to 92,
        // with the tip at 88.
        const QRect w = widget ? widget->rect() : r;
        // This is one less than the height. For a widget 24 high (top 0, bottom 23), t = (23 - 4)
        // / 2 = 9, so the 4-pixel-tall triangle spans rows 9 to 13.
        const int height = w.bottom() - w.top();
        const int t = w.top() + (height - 4) / 2;
        const QPoint points[] = {{w.right() - 15, t}, {w.right() - 7, t}, {w.right() - 11, t + 4}};
        painter->save();
        // Antialiasing is turned off so the small white triangle's edges fall on whole pixels.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::white);
        painter->setBrush(Qt::white);
        painter->drawPolygon(points, 3);
        painter->restore();
        return;
    }
    case PE_IndicatorCheckBox: {
        const bool enabled = option->state & State_Enabled;
        // Sunken counts as checked, so a box shows its checked image while pressed. A partially
        // checked box (NoChange) shows the unchecked or hover image. Hover only changes the image
        // of an enabled, unchecked box.
        const bool checked = option->state & (State_On | State_Sunken);
        const QPixmap& pixmap = enabled ? (checked                             ? checkBoxChecked
                                           : (option->state & State_MouseOver) ? checkBoxHover
                                                                               : checkBoxUnchecked)
                                        : (checked ? checkBoxCheckedDisabled : checkBoxUncheckedDisabled);
        // The image is drawn at its natural size from the top-left. PM_IndicatorWidth and
        // PM_IndicatorHeight report checkBoxChecked's size, so layouts reserve that much.
        painter->drawPixmap(r.topLeft(), pixmap);
        return;
    }
    case PE_IndicatorRadioButton: {
        const bool enabled = option->state & State_Enabled;
        // Radio buttons have no hover image. Pressed counts as on, as with check boxes.
        const bool on = option->state & (State_On | State_Sunken);
        painter->drawPixmap(r.topLeft(),
                            enabled ? (on ? radioOn : radioOff) : (on ? radioOnDisabled : radioOffDisabled));
        return;
    }
    case PE_IndicatorProgressChunk: {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        // Vertical bars fall through to the base style's chunk.
        if (bar && bar->orientation == Qt::Vertical)
            break;
        // The strip starts at a fixed x of the left border width plus 1, whatever r.left() is.
        // Each chunk call draws from that same left edge to its own right end, shifted by the
        // border width, at the indicator's natural height.
        const int left = pieceWidth(FrameThin, L);
        const int top = pieceHeight(FrameThin, T);
        painter->drawPixmap(
            QRect(QPoint(left + 1, top + 1), QPoint(r.right() + left - 1, top + progressIndicator.height())),
            progressIndicator);
        return;
    }
    case PE_IndicatorToolBarSeparator:
        painter->save();
        painter->setPen(option->palette.color(QPalette::Text));
        // State_Horizontal means a horizontal toolbar, so the separator is a vertical line through
        // the middle. For r from x 0 to 9 the line is at x = 4.
        if (option->state & State_Horizontal) {
            const int x = (r.left() + r.right()) / 2;
            painter->drawLine(x, r.top() + 1, x, r.bottom() - 2);
        } else {
            const int y = (r.top() + r.bottom()) / 2;
            painter->drawLine(r.left() + 1, y, r.right() - 2, y);
        }
        painter->restore();
        return;
    default:
        // The application's three custom primitives each map to their own nine-piece element.
        if (element == PE_PatchScanSelector) {
            drawSkinFrame(painter, PatchScanSelector, option);
            return;
        }
        if (element == PE_RoundShadowFrame) {
            drawSkinFrame(painter, RoundShadowFrame, option);
            return;
        }
        if (element == PE_SquareShadowFrame) {
            drawSkinFrame(painter, SquareShadowFrame, option);
            return;
        }
        break;
    }
    // Reached by vertical progress chunks and every primitive not handled above.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TessaroStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    switch (element) {
    case CE_PushButtonLabel:
        // Each label and shape override requires its own option type. Any other option type goes
        // to the base style.
        if (qstyleoption_cast<const QStyleOptionButton*>(option)) {
            drawPushButtonLabel(option, painter, widget);
            return;
        }
        break;
    case CE_TabBarTabShape:
        if (qstyleoption_cast<const QStyleOptionTab*>(option)) {
            drawTabShape(option, painter);
            return;
        }
        break;
    case CE_TabBarTabLabel:
        if (qstyleoption_cast<const QStyleOptionTab*>(option)) {
            drawTabLabel(option, painter, widget);
            return;
        }
        break;
    case CE_ProgressBar:
        if (qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
            drawProgressBar(option, painter);
            return;
        }
        break;
    case CE_MenuItem:
        // For a disabled item, the copy's WindowText and ButtonText are set in every colour group
        // to the disabled colours. The base style therefore draws disabled text whichever group it
        // reads.
        if (!(option->state & State_Enabled)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem disabled = *item;
                disabled.palette.setColor(QPalette::WindowText,
                                          item->palette.color(QPalette::Disabled, QPalette::WindowText));
                disabled.palette.setColor(QPalette::ButtonText,
                                          item->palette.color(QPalette::Disabled, QPalette::ButtonText));
                QProxyStyle::drawControl(element, &disabled, painter, widget);
                return;
            }
        }
        break;
    case CE_MenuBarItem:
        // Unselected menu bar items are drawn by the plain QCommonStyle member rather than the
        // Plastique or Fusion base. Selected items keep the base style's highlight.
        if (!(option->state & State_Selected)) {
            commonStyle.drawControl(element, option, painter, widget);
            return;
        }
        break;
    case CE_ToolButtonLabel:
        if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            // A tool button counts as text-only when it has text, no arrow and no icon, or when
            // its style is forced to ToolButtonTextOnly. Its text is drawn left-aligned 10 pixels
            // in and vertically centred.
            const bool textOnly =
                (!tool->text.isEmpty() && !(tool->features & QStyleOptionToolButton::Arrow) && tool->icon.isNull())
                || tool->toolButtonStyle == Qt::ToolButtonTextOnly;
            if (textOnly) {
                QStyle::drawItemText(painter, tool->rect.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                     tool->palette, tool->state & State_Enabled, tool->text, QPalette::ButtonText);
                return;
            }
        }
        break;
    case CE_ScrollBarSubLine:
    case CE_ScrollBarAddLine:
        // Besides the button itself, these also draw the track cap and end pieces beside it (see
        // drawScrollBarLine).
        drawScrollBarLine(element == CE_ScrollBarSubLine, option, painter);
        return;
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
    case CE_ScrollBarFirst:
    case CE_ScrollBarLast:
        // Page areas and first/last controls draw nothing. The Track piece painted in
        // drawComplexControl shows through.
        return;
    case CE_ScrollBarSlider:
        drawScrollBarSlider(option, painter);
        return;
    case CE_ComboBoxLabel:
        if (qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            drawComboBoxLabel(option, painter, widget);
            return;
        }
        break;
    case CE_ShapedFrame:
        // Only widgets whose class name is exactly QFrame, not subclasses, with the Sunken state
        // get the round shadow frame.
        if (widget && qstrcmp(widget->metaObject()->className(), "QFrame") == 0 && (option->state & State_Sunken)) {
            drawSkinFrame(painter, RoundShadowFrame, option);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Text is centred in the button. With an icon, the icon and text are centred together as one
// block, and the text is then left-aligned after the icon. The caller guarantees a
// QStyleOptionButton.
void TessaroStyle::drawPushButtonLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    QRect textRect = button->rect;
    int flags = Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, button, widget))
        flags |= Qt::TextHideMnemonic;
    // Room for the menu indicator is taken from the right of the label area.
    if (button->features & QStyleOptionButton::HasMenu) {
        const int indicator = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
        textRect.setRight(textRect.right() - indicator);
    }
    if (!button->icon.isNull()) {
        QIcon::Mode mode = QIcon::Normal;
        // Mode priority is disabled first, then hover (Selected), then pressed or checked
        // (Active), else Normal.
        if (!(button->state & State_Enabled))
            mode = QIcon::Disabled;
        else if (button->state & State_MouseOver)
            mode = QIcon::Selected;
        else if (button->state & (State_Sunken | State_On))
            mode = QIcon::Active;
        const QIcon::State state = button->state & State_On ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = button->icon.pixmap(button->iconSize, mode, state);
        // Dividing by the device pixel ratio gives logical size: a 32×32 pixmap at ratio 2 is
        // placed as 16×16. The max with 1 keeps ratios below 1 from enlarging it.
        const int iconWidth = pixmap.width() / std::max<qreal>(pixmap.devicePixelRatio(), 1.0);
        const int iconHeight = pixmap.height() / std::max<qreal>(pixmap.devicePixelRatio(), 1.0);
        int labelWidth = iconWidth;
        if (!button->text.isEmpty())
            labelWidth += button->fontMetrics.boundingRect(button->text).width() + 5;
        QRect iconRect(textRect.x() + (textRect.width() - labelWidth) / 2,
                       textRect.y() + (textRect.height() - iconHeight) / 2, iconWidth, iconHeight);
        // Mirrors the icon's position within the label area for right-to-left buttons.
        iconRect = visualRect(button->direction, textRect, iconRect);
        painter->drawPixmap(iconRect, pixmap);
        if (button->text.isEmpty())
            return;
        // Right-to-left text ends 4 pixels left of the icon. Left-to-right text starts 6 pixels
        // past the icon's right edge.
        if (button->direction == Qt::RightToLeft)
            textRect.setRight(iconRect.left() - 4);
        else
            textRect.setLeft(iconRect.right() + 5 + 1);
        // Centring is replaced by leading alignment. visualAlignment turns it into right alignment
        // for right-to-left buttons.
        flags = (flags & ~Qt::AlignHCenter) | Qt::AlignLeft;
        flags = QStyle::visualAlignment(button->direction, Qt::Alignment(flags));
    }
    proxy()->drawItemText(painter, textRect, flags, button->palette, button->state & State_Enabled, button->text,
                          QPalette::ButtonText);
}

void TessaroStyle::drawTabShape(const QStyleOption* option, QPainter* painter) const
{
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    const int element = tabElement(option);
    // Selected tabs use the Enabled pieces and all others the Disabled ones, regardless of whether
    // the tab is actually enabled.
    const int state = tab->state & State_Selected ? Enabled : Disabled;
    const auto [first, last] = tabEnds(*tab);
    // Outer pieces IIL and IIR go at the row's ends and inner pieces IL and IR between tabs. Each
    // is drawn at its natural size.
    const QPixmap& left = skinPixmap(element, state, first ? IIL : IL);
    const QPixmap& right = skinPixmap(element, state, last ? IIR : IR);
    const QPixmap& middle = skinPixmap(element, state, IT);
    const QRect r = tab->rect;
    painter->drawPixmap(r.topLeft(), left);
    const int rightX = r.right() - right.width() + 1;
    painter->drawPixmap(QPoint(rightX, r.top()), right);
    // The middle piece is stretched over the gap between the side pieces. For a tab from x 0 to 99
    // with 12-wide sides, rightX = 88 and the middle covers 76 pixels. If the sides meet or
    // overlap, no middle piece is drawn.
    const int space = rightX - (r.left() + left.width());
    if (space > 0 && !middle.isNull())
        painter->drawPixmap(QRect(r.left() + left.width(), 0, space, middle.height()), middle);
}

void TessaroStyle::drawTabLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    QRect textRect = tab->rect;
    painter->save();
    // Vertical tabs rotate the painter so text runs along the tab. East tabs turn 90° about the
    // top-right corner and West tabs turn -90° about the bottom-left. A West tab (0, 0, 30, 100)
    // gives a text rectangle 100 wide and 30 high.
    if (isVerticalTab(tab->shape)) {
        const bool east = tab->shape == QTabBar::RoundedEast || tab->shape == QTabBar::TriangularEast;
        const QRect r = tab->rect;
        painter->translate(east ? r.right() + 1 : r.left(), east ? r.top() : r.bottom() + 1);
        painter->rotate(east ? 90 : -90);
        textRect = QRect(0, 0, r.height(), r.width());
    }
    if (!tab->icon.isNull()) {
        // Without a valid icon size, the icon is a square of PM_SmallIconSize.
        const QSize size = tab->iconSize.isValid() ? tab->iconSize
                                                   : QSize(proxy()->pixelMetric(PM_SmallIconSize, tab, widget),
                                                           proxy()->pixelMetric(PM_SmallIconSize, tab, widget));
        const QPixmap pixmap = tab->icon.pixmap(size, tab->state & State_Enabled ? QIcon::Normal : QIcon::Disabled);
        // The icon sits 6 pixels in, vertically centred. The text area then starts the icon width
        // plus 4 past the old left edge.
        painter->drawPixmap(textRect.left() + 6, textRect.center().y() - size.height() / 2, pixmap);
        textRect.setLeft(textRect.left() + size.width() + 4);
    }
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, tab, widget))
        flags |= Qt::TextHideMnemonic;
    const bool enabled = tab->state & State_Enabled;
    // A selected tab's text is drawn twice: first the dark shadow offset by drawItemTextShadow,
    // then HighlightedText on top. Unselected tabs use WindowText without a shadow. The painter
    // restore undoes any rotation.
    if (tab->state & State_Selected) {
        drawItemTextShadow(painter, textRect, flags, tab->palette, enabled, tab->text);
        proxy()->drawItemText(painter, textRect, flags, tab->palette, enabled, tab->text, QPalette::HighlightedText);
    } else {
        proxy()->drawItemText(painter, textRect, flags, tab->palette, enabled, tab->text, QPalette::WindowText);
    }
    painter->restore();
}

void TessaroStyle::drawProgressBar(const QStyleOption* option, QPainter* painter) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
    const int top = pieceHeight(FrameThin, T);
    const int bottom = pieceHeight(FrameThin, B);
    QStyleOptionProgressBar frame = *bar;
    // The frame is cut to the groove's height plus the borders and 1 pixel. With T and B 4 high, a
    // 10-high groove and a bar from y 0 to 30, frameBottom = 0 + 4 + 1 + 10 + 4 = 19.
    const int frameBottom = bar->rect.top() + top + 1 + progressGroove.height() + bottom;
    if (bar->rect.bottom() > frameBottom)
        frame.rect.setBottom(frameBottom);
    drawSkinFrame(painter, FrameThin, &frame);
    // The inner area sits 1 pixel inside the border pieces. In the example above it runs from y 5
    // to 14, exactly the groove's 10 rows.
    const QRect inner(QPoint(frame.rect.left() + pieceWidth(FrameThin, L) + 1, frame.rect.top() + top + 1),
                      QPoint(frame.rect.right() - pieceWidth(FrameThin, R) - 1, frame.rect.bottom() - bottom - 1));
    tile(painter, inner, progressGroove);
    // A zero minimum and maximum mean a busy bar.
    if (bar->minimum == 0 && bar->maximum == 0) {
        // Busy: a block of 20 pixels that moves with the value.
        const int room = inner.width() - 20;
        // The block's offset is the progress value modulo the free room. With a 120-wide inner
        // area, room is 100 and progress 250 gives an offset of 50. When the area is 20 or
        // narrower, the block stays at the left.
        const int x = inner.left() + (room > 0 ? bar->progress % room : 0);
        tile(painter, QRect(x, inner.top(), 20, inner.height()), progressIndicator);
        return;
    }
    // Nothing is filled when progress is below the minimum or the range is empty or inverted.
    if (bar->progress < bar->minimum || bar->maximum <= bar->minimum)
        return;
    // The filled part is proportional to the value. For minimum 0, maximum 200 and progress 50,
    // share is 0.25, so 30 of 120 pixels are filled and right = inner.left() + 29.
    const double share = double(bar->progress - bar->minimum) / double(bar->maximum - bar->minimum);
    const int right = int(share * inner.width()) + inner.left() - 1;
    tile(painter, QRect(QPoint(inner.left(), inner.top()), QPoint(right, inner.bottom())), progressIndicator);
}

void TessaroStyle::drawScrollBarLine(bool sub, const QStyleOption* option, QPainter* painter) const
{
    // Piece set 0 holds the horizontal ("H") pieces and set 1 the vertical ("V") ones.
    const int set = option->state & State_Horizontal ? 0 : 1;
    const bool horizontal = set == 0;
    const QRect r = option->rect;
    // The sub-line button takes the Button2 background with ButtonIcon1, and the add-line button
    // the reverse. The background is stretched over the button's rectangle.
    painter->drawPixmap(r, skinPixmap(ScrollBar, set, sub ? Button2 : Button1));
    const QPixmap& icon = skinPixmap(ScrollBar, set, sub ? ButtonIcon1 : ButtonIcon2);
    // The icon is centred at natural size, nudged 1 pixel right and down.
    painter->drawPixmap(r.center().x() - icon.width() / 2 + 1, r.center().y() - icon.height() / 2 + 1, icon);
    const QPixmap& cap = skinPixmap(ScrollBar, set, sub ? TrackCap1 : TrackCap2);
    const QPixmap& end = skinPixmap(ScrollBar, set, sub ? TrackEnd1 : TrackEnd2);
    // The cap and end pieces are drawn outside the button's rectangle, on the side facing the
    // track: after the sub-line button, before the add-line button, cap nearest the button. Both
    // are stretched across the bar's thickness.
    if (horizontal) {
        if (sub) {
            painter->drawPixmap(QRect(r.right() + 1, r.top(), cap.width(), r.height()), cap);
            painter->drawPixmap(QRect(r.right() + 1 + cap.width(), r.top(), end.width(), r.height()), end);
        } else {
            painter->drawPixmap(QRect(r.left() - cap.width(), r.top(), cap.width(), r.height()), cap);
            painter->drawPixmap(QRect(r.left() - cap.width() - end.width(), r.top(), end.width(), r.height()), end);
        }
    } else {
        if (sub) {
            painter->drawPixmap(QRect(r.left(), r.bottom() + 1, r.width(), cap.height()), cap);
            painter->drawPixmap(QRect(r.left(), r.bottom() + 1 + cap.height(), r.width(), end.height()), end);
        } else {
            painter->drawPixmap(QRect(r.left(), r.top() - cap.height(), r.width(), cap.height()), cap);
            painter->drawPixmap(QRect(r.left(), r.top() - cap.height() - end.height(), r.width(), end.height()), end);
        }
    }
}

void TessaroStyle::drawScrollBarSlider(const QStyleOption* option, QPainter* painter) const
{
    const int set = option->state & State_Horizontal ? 0 : 1;
    const bool horizontal = set == 0;
    QRect r = option->rect;
    const QPixmap& thumb = skinPixmap(ScrollBar, set, Thumb);
    const QPixmap& capStart = skinPixmap(ScrollBar, set, ThumbCap1);
    const QPixmap& capEnd = skinPixmap(ScrollBar, set, ThumbCap2);
    const int thickness = horizontal ? r.height() : r.width();
    const int thumbThickness = horizontal ? thumb.height() : thumb.width();
    // A thumb thinner than the bar is centred across it, plus 1 pixel. A 17-thick bar with a
    // 9-thick thumb gives an inset of (17 - 9) / 2 + 1 = 5.
    if (thumbThickness > 0 && thumbThickness < thickness) {
        const int inset = (thickness - thumbThickness) / 2 + 1;
        if (horizontal)
            r = QRect(r.left(), r.top() + inset, r.width(), thumbThickness);
        else
            r = QRect(r.left() + inset, r.top(), thumbThickness, r.height());
    }
    if (horizontal) {
        painter->drawPixmap(QRect(r.left(), r.top(), capStart.width(), r.height()), capStart);
        // The end cap stops 1 pixel short of the slider's far edge. For a slider from x 10 to 59
        // with a 4-wide cap, endX = 55 and the cap covers 55 to 58. The Thumb piece is stretched
        // between the caps only when room remains.
        const int endX = r.right() - 1 - capEnd.width() + 1;
        painter->drawPixmap(QRect(endX, r.top(), capEnd.width(), r.height()), capEnd);
        const int middle = endX - (r.left() + capStart.width());
        if (middle > 0)
            painter->drawPixmap(QRect(r.left() + capStart.width(), r.top(), middle, r.height()), thumb);
    } else {
        painter->drawPixmap(QRect(r.left(), r.top(), r.width(), capStart.height()), capStart);
        const int endY = r.bottom() - 1 - capEnd.height() + 1;
        painter->drawPixmap(QRect(r.left(), endY, r.width(), capEnd.height()), capEnd);
        const int middle = endY - (r.top() + capStart.height());
        if (middle > 0)
            painter->drawPixmap(QRect(r.left(), r.top() + capStart.height(), r.width(), middle), thumb);
    }
}

void TessaroStyle::drawComboBoxLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // The label goes in the edit field computed by subControlRect, which leaves room for the
    // corner pieces and the 16-pixel arrow area.
    QRect edit = proxy()->subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
    painter->save();
    if (!combo->currentIcon.isNull()) {
        const QPixmap pixmap =
            combo->currentIcon.pixmap(combo->iconSize, combo->state & State_Enabled ? QIcon::Normal : QIcon::Disabled);
        QRect iconRect(edit.left(), edit.top() + (edit.height() - combo->iconSize.height()) / 2,
                       combo->iconSize.width(), combo->iconSize.height());
        // Editable boxes fill behind the icon with the Base brush.
        if (combo->editable)
            painter->fillRect(iconRect, combo->palette.brush(QPalette::Base));
        painter->drawPixmap(iconRect.topLeft(), pixmap);
        // The text area starts 4 pixels past the icon.
        edit.setLeft(iconRect.right() + 1 + 4);
    }
    // Text is drawn only for non-editable boxes; an editable box's line edit draws its own text.
    if (!combo->editable && !combo->currentText.isEmpty())
        proxy()->drawItemText(painter, edit, Qt::AlignCenter, combo->palette, combo->state & State_Enabled,
                              combo->currentText, QPalette::ButtonText);
    painter->restore();
}

void TessaroStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    if (control == CC_ComboBox) {
        // A combo box is drawn as a raised, small push button panel plus the arrow. Returning here
        // means the base style draws none of the combo's parts.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            QStyleOptionButton button;
            button.QStyleOption::operator=(*combo);
            button.state |= State_Raised | State_Small;
            proxy()->drawPrimitive(PE_PanelButtonCommand, &button, painter, widget);
            QStyleOption arrow = *combo;
            // The arrow option is always marked enabled, so the arrow looks the same in disabled
            // combo boxes.
            arrow.state |= State_Enabled;
            proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
            return;
        }
    }
    // The Track piece is stretched over the whole scroll bar first. The base style's pass then
    // draws the buttons and slider on top through drawControl above.
    if (control == CC_ScrollBar) {
        const int set = option->state & State_Horizontal ? 0 : 1;
        painter->drawPixmap(option->rect, skinPixmap(ScrollBar, set, Track));
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect TessaroStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                   const QWidget* widget) const
{
    QRect r = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control == CC_ComboBox) {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        // The popup is at least as wide as the combo and as its widest item text plus 10, plus 30
        // more when the list scrolls. Widest text 150 with 12 items and 10 visible gives 190.
        if (subControl == SC_ComboBoxListBoxPopup) {
            int width = std::max(r.width(), option->rect.width());
            if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
                int widest = 0;
                for (int i = 0; i < box->count(); ++i)
                    widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
                widest += 10;
                if (box->count() > box->maxVisibleItems())
                    widest += 30;
                width = std::max(width, widest);
            }
            r.setWidth(width);
        } else if (subControl == SC_ComboBoxEditField && combo) {
            // The edit field lies inside the Button corner pieces and keeps 16 pixels at the right
            // free for the arrow drawn by PE_IndicatorArrowDown.
            const QRect box = option->rect;
            r = QRect(QPoint(box.left() + pieceWidth(Button, TL), box.top() + pieceHeight(Button, TL)),
                      QPoint(box.right() - pieceWidth(Button, TR) - 16, box.bottom() - pieceHeight(Button, BL)));
        }
        return r;
    }
    // Scroll bar geometry is computed entirely here, for slider options only.
    if (control == CC_ScrollBar && qstyleoption_cast<const QStyleOptionSlider*>(option))
        return scrollBarRect(option, subControl, widget);
    return r;
}

QRect TessaroStyle::scrollBarRect(const QStyleOptionComplex* option, SubControl subControl, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect whole = bar->rect;
    // length is one less than the bar's size along its direction. usable is what remains after
    // both track caps and 31 further pixels.
    const int length = (horizontal ? whole.width() : whole.height()) - 1;
    const int set = horizontal ? 0 : 1;
    const int c1 =
        horizontal ? skinPixmap(ScrollBar, set, TrackCap1).width() : skinPixmap(ScrollBar, set, TrackCap1).height();
    const int c2 =
        horizontal ? skinPixmap(ScrollBar, set, TrackCap2).width() : skinPixmap(ScrollBar, set, TrackCap2).height();
    const int extent = proxy()->pixelMetric(PM_ScrollBarExtent, bar, widget);
    const int minimumSlider = proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget);
    const int usable = length - c1 - c2 - 31;
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int slider;
    // Equal minimum and maximum make the slider fill the usable length. Negative or very large
    // ranges get the minimum slider. Otherwise the slider has the page step's share of range plus
    // page step, kept within the minimum and usable.
    if (bar->maximum == bar->minimum)
        slider = usable;
    else if (range < 0 || range > 1073741823)
        slider = minimumSlider;
    else
        slider = std::clamp(int(qint64(usable) * bar->pageStep / (range + bar->pageStep)), minimumSlider,
                            std::max(usable, minimumSlider));
    // The slider's position is its value's place in the free space, plus c1 and 17. A 200-wide bar
    // with 5-wide caps has usable 158. Range 100 with page step 100 gives a 79 slider, starting at
    // 22 at the minimum and at 101 at the maximum.
    const int start =
        sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, usable - slider, bar->upsideDown) + c1
        + 17;
    auto along = [&](int from, int size) {
        return horizontal ? QRect(whole.left() + from, whole.top(), size, whole.height())
                          : QRect(whole.left(), whole.top() + from, whole.width(), size);
    };
    QRect r;
    switch (subControl) {
    case SC_ScrollBarSubLine:
        r = along(0, extent);
        break;
    case SC_ScrollBarAddLine:
        // The add-line button starts 15 pixels before the bar's far edge.
        r = along(length + 1 - 15, extent);
        break;
    case SC_ScrollBarSubPage:
        r = along(extent, start - extent);
        break;
    case SC_ScrollBarAddPage:
        r = along(start + slider, usable + extent - (start + slider));
        break;
    case SC_ScrollBarSlider:
        r = along(start, slider);
        break;
    case SC_ScrollBarGroove:
        r = horizontal ? whole.translated(extent, 0) : whole.translated(0, extent);
        break;
    default:
        return QProxyStyle::subControlRect(CC_ScrollBar, option, subControl, widget);
    }
    // Horizontal results are mirrored within the bar for right-to-left layouts.
    return visualRect(bar->direction, whole, r);
}

QRect TessaroStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect r = QProxyStyle::subElementRect(element, option, widget);
    switch (element) {
    case SE_TabWidgetTabPane:
        // The pane starts below the tab bar's height as given by PM_TabBarTabVSpace. The contents
        // sit a further pixel down and a pixel in from the left.
        r.setTop(r.top() + proxy()->pixelMetric(PM_TabBarTabVSpace, option, widget));
        break;
    case SE_TabWidgetTabContents: {
        const int space = proxy()->pixelMetric(PM_TabBarTabVSpace, option, widget);
        r.setLeft(r.left() + 1);
        r.setTop(r.top() + space + 1);
        break;
    }
    case SE_FrameContents:
        // Frame contents are inset by the FrameThin corner pieces, for every frame that asks.
        r = option->rect.adjusted(pieceWidth(FrameThin, TL), pieceHeight(FrameThin, TL), -pieceWidth(FrameThin, TR),
                                  -pieceHeight(FrameThin, BL));
        break;
    default:
        break;
    }
    return r;
}

int TessaroStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int tabs = tabElement(option);
    switch (metric) {
    case PM_ButtonMargin:
        // The margin is the top piece's height plus half the left piece's height. T 6 high and L 8
        // high give 10.
        return pieceHeight(Button, T) + pieceHeight(Button, L) / 2;
    case PM_DefaultFrameWidth:
        // Combo boxes get a 10-pixel frame width; every other widget gets 1.
        return qobject_cast<const QComboBox*>(widget) ? 10 : 1;
    case PM_ComboBoxFrameWidth:
        return 3;
    case PM_TabBarTabHSpace:
        return pieceWidth(tabs, IL) + pieceWidth(tabs, IR);
    case PM_TabBarTabVSpace:
        // The tab bar's height is the inner top piece's height less the element's encroachment and
        // 2. IT 30 high with encroachment 4 gives 24.
        return pieceHeight(tabs, IT) - encroachment(tabs) - 2;
    case PM_TabBarBaseOverlap:
        return encroachment(tabs);
    case PM_TabBarBaseHeight:
    // Pressed buttons and tabs do not shift their contents.
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
    case PM_TabBarTabShiftHorizontal:
    case PM_TabBarTabShiftVertical:
        return 0;
    case PM_ProgressBarChunkWidth:
        return 1;
    case PM_IndicatorWidth:
        // Indicator sizes come from the checked check box and the on radio image, matching how
        // those images are drawn.
        return checkBoxChecked.width();
    case PM_IndicatorHeight:
        return checkBoxChecked.height();
    case PM_ExclusiveIndicatorWidth:
        return radioOn.width();
    case PM_ExclusiveIndicatorHeight:
        return radioOn.height();
    case PM_DialogButtonsButtonHeight:
        return 500;
    default:
        break;
    }
    // The custom metrics give the PatchScanSelector border thicknesses, read from its pieces.
    if (metric == PM_PatchScanSelectorTop)
        return pieceHeight(PatchScanSelector, T);
    if (metric == PM_PatchScanSelectorBottom)
        return pieceHeight(PatchScanSelector, B);
    if (metric == PM_PatchScanSelectorLeft)
        return pieceWidth(PatchScanSelector, L);
    if (metric == PM_PatchScanSelectorRight)
        return pieceWidth(PatchScanSelector, R);
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize TessaroStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const
{
    switch (type) {
    case CT_PushButton: {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button)
            return contentsSize;
        // Flat buttons are sized by the base style.
        if (button->features & QStyleOptionButton::Flat)
            break;
        const int margin = proxy()->pixelMetric(PM_ButtonMargin, option, widget);
        const int left = pieceWidth(Button, TL);
        const int right = pieceWidth(Button, TR);
        // Width adds the margin and both corner widths; height adds the margin only. The result is
        // at least the size of the corners. Content 60×16 with margin 10 and 8-wide corners gives
        // 86×26.
        QSize size = contentsSize + QSize(margin + left + right, margin);
        return size.expandedTo(QSize(left + right, pieceHeight(Button, TL) + pieceHeight(Button, BL)));
    }
    case CT_ComboBox:
        if (!qstyleoption_cast<const QStyleOptionComboBox*>(option))
            return contentsSize;
        // Combo boxes add both Button corner widths plus 23 pixels for the arrow area, and both
        // corner heights.
        return contentsSize
               + QSize(pieceWidth(Button, TL) + pieceWidth(Button, TR) + 23,
                       pieceHeight(Button, TL) + pieceHeight(Button, BL));
    case CT_TabBarTab: {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (!tab)
            return contentsSize;
        const int element = tabElement(option);
        const auto [first, last] = tabEnds(*tab);
        const QPixmap& left = skinPixmap(element, 0, first ? IIL : IL);
        const QPixmap& right = skinPixmap(element, 0, last ? IIR : IR);
        // A tab's width is its content plus PM_TabBarTabHSpace plus its two side pieces, which are
        // outer on the row's ends. Content 50 wide with IL and IR 6 wide on a first tab with a
        // 10-wide IIL gives 78. Its height is always the left piece's height.
        return QSize(contentsSize.width() + proxy()->pixelMetric(PM_TabBarTabHSpace, option, widget) + left.width()
                         + right.width(),
                     left.height());
    }
    case CT_TabWidget: {
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
        if (!frame)
            return contentsSize;
        const int element = isRoundedTab(frame->shape) ? TabsSmall : TabsLarge;
        // The tab widget adds its side borders. Vertically it adds the inner top and bottom
        // pieces, less the part the tabs encroach on the pane.
        return contentsSize
               + QSize(pieceWidth(element, L) + pieceWidth(element, R),
                       pieceHeight(element, IT) + pieceHeight(element, B) - encroachment(element));
    }
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

} // namespace HuemaroTray
