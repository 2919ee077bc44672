// A word-wrapping label that asks its layout for the height its wrapped text
// needs, with a bound on how often one narrowing may ask again.
#pragma once

#include <QLabel>

inline namespace HuemaroTray {

class WideWrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WideWrapLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int minimumHeight = 0;
    int resizeCount = 0;
};

} // namespace HuemaroTray
