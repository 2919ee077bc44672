// The skinned application style: push buttons, combo boxes, text fields,
// frames, tabs, scroll bars, progress bars, check boxes and radio buttons
// drawn from PNG pieces of the images folder, many as nine-piece frames that
// stretch with the widget; "skin.cfg" in the same folder sets the palette
// and per-element tuning (TessaroSkinFile.h); the default push button glows
// with a pulsing opacity. Whatever the style does not draw itself is drawn
// by the Plastique style (Fusion when that plug-in is missing).
//
// A piece is the file <element><state><piece>.png, for example
// "ButtonEnabledPressedTL.png". A missing piece draws nothing and counts as
// 0 wide and high in every measurement.
#pragma once

#include "Source/Tessaro/TessaroSkinFile.h"

#include <QCommonStyle>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <QVector>

class QPushButton;

inline namespace HuemaroTray {

class TessaroStyle : public QProxyStyle {
    Q_OBJECT
public:
    enum Element {
        Button,
        ButtonSmall,
        TabsLarge,
        TabsSmall,
        FrameThin,
        TextField,
        ScrollBar,
        FrameLarge,
        PatchScanSelector,
        RoundShadowFrame,
        SquareShadowFrame,
        ButtonGlow,
        ElementCount
    };
    // Frame pieces; tab elements add the inner pieces IIL to IIR.
    enum Piece {
        TL,
        T,
        TR,
        R,
        BR,
        B,
        BL,
        L,
        Fill,
        IIL,
        IL,
        IT,
        IR,
        IIR
    };
    enum ScrollBarPiece {
        Button1,
        ButtonIcon1,
        TrackCap1,
        TrackEnd1,
        Track,
        TrackEnd2,
        TrackCap2,
        Button2,
        ButtonIcon2,
        ThumbCap1,
        Thumb,
        ThumbCap2
    };
    // States of the button elements; the others have Enabled and Disabled,
    // the scroll bar H and V.
    enum ButtonState {
        Enabled,
        Disabled,
        EnabledPressed,
        EnabledHover,
        DisabledPressed
    };

    // Frames of the application's own panels.
    static constexpr PrimitiveElement PE_PatchScanSelector = PrimitiveElement(PE_CustomBase + 4);
    static constexpr PrimitiveElement PE_RoundShadowFrame = PrimitiveElement(PE_CustomBase + 5);
    static constexpr PrimitiveElement PE_SquareShadowFrame = PrimitiveElement(PE_CustomBase + 6);
    static constexpr PixelMetric PM_PatchScanSelectorTop = PixelMetric(PM_CustomBase + 2);
    static constexpr PixelMetric PM_PatchScanSelectorBottom = PixelMetric(PM_CustomBase + 3);
    static constexpr PixelMetric PM_PatchScanSelectorLeft = PixelMetric(PM_CustomBase + 4);
    static constexpr PixelMetric PM_PatchScanSelectorRight = PixelMetric(PM_CustomBase + 5);

    static constexpr int kGlowIntervalMs = 50;
    static constexpr double kGlowStep = 0.157075;

    // The images folder is the tray's images folder (TrayDataFolders) unless
    // given (with a trailing "/").
    explicit TessaroStyle(const QString& imagesFolder = QString());
    ~TessaroStyle() override;

    static QStringList elementNames();

    // The piece, or a null pixmap for indexes out of range and missing files.
    const QPixmap& skinPixmap(int element, int state, int piece) const;
    const QPixmap& skinPixmapForState(int element, State flags, int piece) const;
    // The element as a nine-piece frame over the option's rectangle.
    void drawSkinFrame(QPainter* painter, int element, const QStyleOption* option) const;
    // The text in the dark role, 3 pixels right and 2 down, as its shadow.
    void drawItemTextShadow(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                            const QString& text, QPalette::ColorRole role = QPalette::NoRole) const;

    double glowLevel() const { return glow; }
    int encroachment(int element) const { return skin.encroachment.value(element); }
    QPalette skinPalette() const { return skin.palette; }
    QString imagesFolder() const { return images; }

    void polish(QPalette& palette) override;
    void polish(QApplication* application) override;
    void polish(QWidget* widget) override;
    using QProxyStyle::unpolish;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override;

public slots:
    void onGlowTimerUpdate();
    void onDefaultButtonDestroyed(QObject* widget);

private:
    void loadPieces();
    void readSkinFile();
    QPixmap image(const QString& name) const;
    // Piece sizes of state 0 ("Enabled", or "H" for the scroll bar).
    int pieceWidth(int element, int piece) const { return skinPixmap(element, 0, piece).width(); }
    int pieceHeight(int element, int piece) const { return skinPixmap(element, 0, piece).height(); }
    static int tabElement(const QStyleOption* option);

    void drawPushButtonLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawTabShape(const QStyleOption* option, QPainter* painter) const;
    void drawTabLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawProgressBar(const QStyleOption* option, QPainter* painter) const;
    void drawScrollBarLine(bool sub, const QStyleOption* option, QPainter* painter) const;
    void drawScrollBarSlider(const QStyleOption* option, QPainter* painter) const;
    void drawComboBoxLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    QRect scrollBarRect(const QStyleOptionComplex* option, SubControl subControl, const QWidget* widget) const;

    QPixmap radioOn;
    QPixmap radioOff;
    QPixmap radioOnDisabled;
    QPixmap radioOffDisabled;
    QPixmap checkBoxChecked;
    QPixmap checkBoxHover;
    QPixmap checkBoxUnchecked;
    QPixmap checkBoxCheckedDisabled;
    QPixmap checkBoxUncheckedDisabled;
    QPixmap progressGroove;
    QPixmap progressIndicator;
    QTimer glowTimer;
    double glow = 0.0;
    double glowPhase = 0.0;
    QList<QPushButton*> pushButtons;
    // By element, state and piece.
    QVector<QVector<QVector<QPixmap>>> pieces;
    QPixmap emptyPixmap;
    TessaroSkinSettings skin;
    QString images;
    QCommonStyle commonStyle;
};

} // namespace HuemaroTray
