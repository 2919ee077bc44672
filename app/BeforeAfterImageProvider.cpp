#include "BeforeAfterImageProvider.h"

#include "Logger.h"

#include <QFile>
#include <QUrl>

#include <tiffio.h>

#include <memory>

inline namespace HuemaroApp {

// libtiff's RGBA words are RGBA bytes only on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the image reading assumes a little-endian machine");

namespace {

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

} // namespace

BeforeAfterImageProvider::BeforeAfterImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage BeforeAfterImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image = readTiff(QUrl(id).toLocalFile());
    if (!image.isNull() && requestedSize.isValid())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

QImage BeforeAfterImageProvider::readTiff(const QString& path)
{
    // libtiff reports through its own handlers; the outcome is logged below.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    const std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpen(QFile::encodeName(path).constData(), "r"));
    uint32_t width = 0;
    uint32_t height = 0;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 || width > 16384
        || height > 16384) {
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not read the image %1").arg(path));
        return QImage();
    }
    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    // libtiff fills ABGR words, which are RGBA bytes in memory on this
    // little-endian platform; the rows come top first.
    if (image.isNull()
        || !TIFFReadRGBAImageOriented(tiff.get(), width, height, reinterpret_cast<uint32_t*>(image.bits()),
                                      ORIENTATION_TOPLEFT, 0)) {
        appLog()->error(HUEMARO_SOURCE_POSITION, QStringLiteral("Could not read the image %1").arg(path));
        return QImage();
    }
    return image;
}

} // namespace HuemaroApp
