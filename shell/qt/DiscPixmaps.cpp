#include "DiscPixmaps.h"

namespace pirokel {

QImage DiscImage(const DiscPicture& picture)
{
    QImage image(discPictureSide, discPictureSide, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const design::Colour& colour : standardPalette16)
        table.push_back(qRgb(colour.red, colour.green, colour.blue));
    const int transparentIndex = static_cast<int>(table.size());
    table.push_back(qRgba(0, 0, 0, 0));
    image.setColorTable(table);
    for (int y = 0; y < discPictureSide; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < discPictureSide; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * discPictureSide + x;
            row[x] = static_cast<uchar>(picture.transparent[at] ? transparentIndex : picture.colourIndex[at]);
        }
    }
    return image;
}

}  // namespace pirokel
