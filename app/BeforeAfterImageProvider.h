// Lets the QML show the before/after images, which are TIFF files: Qt has no
// TIFF reader here, so the provider reads them with libtiff.
//   Image { source: "image://" + BeforeAfterImageProvider.name + "/" + <file URL> }
#pragma once

#include <QImage>
#include <QQuickImageProvider>

inline namespace HuemaroApp {

class BeforeAfterImageProvider : public QQuickImageProvider {
public:
    static constexpr char kName[] = "beforeafter";

    BeforeAfterImageProvider();

    // id is a file URL (its query is ignored); a null image when the file
    // cannot be read.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The TIFF file as an image; null when it cannot be read.
    static QImage readTiff(const QString& path);
};

} // namespace HuemaroApp
