// The application-wide widget style of each product variant, installed at
// start-up before any window exists: the skinned style for id 8, the proxy
// style with the application style sheet for ids 9 and 10, Qt's default for
// every other id (this build's among them).
#pragma once

#include "Common/Utilities.h"

#include <QProxyStyle>

inline namespace HuemaroTray {

// The platform's default style, with sub-menus that open at once and
// without slack, combo boxes that drop down a list, and no underlined
// shortcuts.
class QOcProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    QOcProxyStyle() = default;
    ~QOcProxyStyle() override;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

void installProductStyle(int productId = utilitiesInstance()->productId());

} // namespace HuemaroTray
