// A skin for the skinned style's tests, written into a folder: every piece
// of every element and state as a small block of its own colour (corners
// 6 by 6, edges and fills 1 pixel thick so that they stretch evenly), the
// fixed images, and a "skin.cfg".
#pragma once

#include "Source/Tessaro/TessaroStyle.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

namespace SkinFixtures {

// Gives each piece a colour that a test can tell apart from its neighbours. The hue steps 29
// degrees per element and 13 per piece, wrapping at 360, and a higher state raises the saturation
// and lowers the value. Element 2, state 1, piece 3 gives hue (58 + 39) % 360 = 97, saturation 120
// and value 205. The five button states run from saturation 90 and value 240 at state 0 to 210 and
// 100 at state 4, all within 0 to 255.
inline QColor pieceColour(int element, int state, int piece)
{
    return QColor::fromHsv((element * 29 + piece * 13) % 360, 90 + state * 30, 240 - state * 35);
}

// One PNG of the given size, filled with a single colour; false when the image cannot be saved
// there.
inline bool writeBlock(const QString& path, const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

// Frame pieces are keyed by TessaroStyle's piece values. Corners are 6 by 6. The top and bottom
// edges are 1 wide and the left and right edges 1 tall, so each stretches only along its own edge.
// The fill is a single pixel, and any piece not listed gets 8 by 24.
inline QSize frameSize(int piece)
{
    switch (piece) {
    case TessaroStyle::TL:
    case TessaroStyle::TR:
    case TessaroStyle::BR:
    case TessaroStyle::BL:
        return {6, 6};
    case TessaroStyle::T:
    case TessaroStyle::B:
        return {1, 6};
    case TessaroStyle::L:
    case TessaroStyle::R:
        return {6, 1};
    case TessaroStyle::IT:
        return {1, 24};
    case TessaroStyle::Fill:
        return {1, 1};
    default: // the tabs' ends
        return {8, 24};
    }
}

// Sizes are given for a horizontal bar and transposed for a vertical one, so a 1 by 12 thumb
// becomes 12 by 1 and stretches along the bar either way.
inline QSize scrollBarSize(int piece, bool horizontal)
{
    QSize along;
    switch (piece) {
    case TessaroStyle::Button1:
    case TessaroStyle::Button2:
        along = {16, 16};
        break;
    case TessaroStyle::ButtonIcon1:
    case TessaroStyle::ButtonIcon2:
        along = {6, 6};
        break;
    case TessaroStyle::Thumb:
        along = {1, 12};
        break;
    case TessaroStyle::ThumbCap1:
    case TessaroStyle::ThumbCap2:
        along = {3, 12};
        break;
    case TessaroStyle::Track:
        along = {1, 16};
        break;
    default: // caps and ends of the track
        along = {4, 16};
        break;
    }
    return horizontal ? along : along.transposed();
}

// Every piece and fixed image, and the skin file's text, into the folder
// (with a trailing "/").
inline bool writeSkin(const QString& folder, const QByteArray& skinFile)
{
    // Each file is named folder + element name + state name + piece name + ".png". The element
    // index walks elementNames(), so the TessaroStyle element values compared below must follow
    // that list's order.
    const QStringList elements = TessaroStyle::elementNames();
    const char* const buttonStates[] = {"Enabled", "Disabled", "EnabledPressed", "EnabledHover", "DisabledPressed"};
    const char* const frame[] = {"TL", "T", "TR", "R", "BR", "B", "BL", "L", "Fill", "IIL", "IL", "IT", "IR", "IIR"};
    const char* const scroll[] = {"Button1",   "ButtonIcon1", "TrackCap1",   "TrackEnd1", "Track", "TrackEnd2",
                                  "TrackCap2", "Button2",     "ButtonIcon2", "ThumbCap1", "Thumb", "ThumbCap2"};
    for (int element = 0; element < elements.size(); ++element) {
        const bool buttons = element == TessaroStyle::Button || element == TessaroStyle::ButtonSmall;
        const bool tabs = element == TessaroStyle::TabsLarge || element == TessaroStyle::TabsSmall;
        // Buttons get all five state names; every other element gets only the first two.
        const int states = buttons ? 5 : 2;
        for (int state = 0; state < states; ++state) {
            // The scroll bar uses its two state slots as orientations instead. State 0 writes the
            // "H" set at horizontal sizes and state 1 the transposed "V" set, twelve pieces each,
            // with no frame pieces.
            if (element == TessaroStyle::ScrollBar) {
                for (int piece = 0; piece < 12; ++piece)
                    if (!writeBlock(folder + elements[element] + (state == 0 ? "H" : "V") + scroll[piece] + ".png",
                                    scrollBarSize(piece, state == 0), pieceColour(element, state, piece)))
                        return false;
                continue;
            }
            const QString stateName = QLatin1String(buttonStates[state]); // "Enabled" and "Disabled" lead the list
            // Tabs take all fourteen frame names, including the inner ones from "IIL" to "IIR";
            // other elements stop after the first nine, "TL" through "Fill".
            for (int piece = 0; piece < (tabs ? 14 : 9); ++piece)
                if (!writeBlock(folder + elements[element] + stateName + frame[piece] + ".png", frameSize(piece),
                                pieceColour(element, state, piece)))
                    return false;
        }
    }
    const struct {
        const char* name;
        QColor colour;
    } fixed[] = {{"Radiobutton_ON.png", Qt::darkGreen},
                 {"Radiobutton_OFF.png", Qt::green},
                 {"Radiobutton_ONDisabled.png", Qt::darkGray},
                 {"Radiobutton_OFFDisabled.png", Qt::lightGray},
                 {"Checkbox_Pr.png", Qt::darkBlue},
                 {"Checkbox_Hov.png", Qt::cyan},
                 {"Checkbox.png", Qt::blue},
                 {"ProgressbarGroove.png", Qt::darkYellow},
                 {"ProgressbarIndicator.png", Qt::magenta}};
    // Every fixed image is 13 by 13. The first failed write returns false, and any files already
    // written stay in the folder.
    for (const auto& image : fixed)
        if (!writeBlock(folder + QLatin1String(image.name), {13, 13}, image.colour))
            return false;
    // skin.cfg is written last and holds the caller's bytes as they are.
    QFile file(folder + QStringLiteral("skin.cfg"));
    return file.open(QIODevice::WriteOnly) && file.write(skinFile) == skinFile.size();
}

} // namespace SkinFixtures
