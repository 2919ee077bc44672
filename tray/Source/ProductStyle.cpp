#include "Source/ProductStyle.h"

#include "Source/Tessaro/TessaroStyle.h"

#include <QApplication>
#include <QFile>

// The style resources' registration, which the resource compiler defines
// outside every namespace (what Q_INIT_RESOURCE would declare).
int qInitResources_tray_styles();

inline namespace HuemaroTray {

QOcProxyStyle::~QOcProxyStyle() = default;

int QOcProxyStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_Menu_SubMenuPopupDelay:
    case SH_ComboBox_Popup:
    case SH_Menu_SloppySubMenus:
    case SH_UnderlineShortcut:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void installProductStyle(int productId)
{
    if (productId == 8) {
        QApplication::setStyle(new TessaroStyle);
        return;
    }
    if (productId != 9 && productId != 10)
        return;
    QApplication::setStyle(new QOcProxyStyle);
    // The resources live in a static library: they are registered by hand.
    ::qInitResources_tray_styles();
    QFile sheet(QStringLiteral(":/stylesheet.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromLatin1(sheet.readAll()));
}

} // namespace HuemaroTray
