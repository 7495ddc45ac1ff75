// The idle and busy pictures as Qt images, drawn from their pixel data, so
// the executable needs no files beside it.
#pragma once

#include "shell/DiscPictures.h"

#include <QImage>

namespace pirokel {

QImage DiscImage(const DiscPicture& picture);

}  // namespace pirokel
