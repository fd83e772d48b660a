#pragma once

#include <QByteArray>

namespace korvalen {

// Any picture the platform's image readers understand, as a 128 x 128 PNG (stretched, not
// cropped); empty when the bytes are not a readable image.
QByteArray resizeImage(const QByteArray &bytes);

} // namespace korvalen
