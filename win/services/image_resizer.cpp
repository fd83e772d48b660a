#include "win/services/image_resizer.h"

#include <QBuffer>
#include <QImage>

namespace korvalen {

QByteArray resizeImage(const QByteArray &bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        return {};
    }
    const QImage scaled = image.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG")) {
        return {};
    }
    return png;
}

} // namespace korvalen
