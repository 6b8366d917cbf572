#pragma once
// Where a drawing darkens an image: the first and last rows holding a pixel
// darker than `seuil` (a grey level), or -1 and -1 when none does.

#include <QImage>

#include <utility>

namespace test {

inline std::pair<int, int> rangees_d_encre(const QImage& image, int seuil) {
    int haut = -1;
    int bas = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= seuil) continue;
            if (haut < 0) haut = y;
            bas = y;
            break;
        }
    }
    return {haut, bas};
}

}  // namespace test
