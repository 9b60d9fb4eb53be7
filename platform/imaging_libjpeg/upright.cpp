#include "platform/imaging_libjpeg/upright.h"

#include <cstring>
#include <utility>

#include "platform/orientation.h"

namespace {

// Where the upright picture's (x, y) is read in the stored one: (u, v) =
// swapped ? (y, x) : (x, y), then mirrored in u or v as the flags say.
struct StoredAxes {
    bool swapped;
    bool mirrorU;
    bool mirrorV;
};

// A clockwise quarter turn reads (y, height - 1 - x), a half turn both axes
// mirrored, three quarters (width - 1 - y, x); the mirror that follows the
// turn reverses the upright x, which is v once the axes are swapped.
StoredAxes AxesOf(const UprightTurn& turn) {
    const int32_t quarters = turn.quarterTurns % 4;
    StoredAxes axes{quarters % 2 == 1, quarters >= 2, quarters == 1 || quarters == 2};
    if (turn.mirror) (axes.swapped ? axes.mirrorV : axes.mirrorU) ^= true;
    return axes;
}

}  // namespace

bool TurnUpright(PixelImage* image, int orientation) {
    const StoredAxes turn = AxesOf(UprightTurnOf(orientation));
    const PixelImage& stored = *image;
    PixelImage upright;
    upright.width = turn.swapped ? stored.height : stored.width;
    upright.height = turn.swapped ? stored.width : stored.height;
    upright.bgra.resize(stored.bgra.size());
    for (int32_t y = 0; y < upright.height; ++y) {
        for (int32_t x = 0; x < upright.width; ++x) {
            int32_t u = turn.swapped ? y : x;
            int32_t v = turn.swapped ? x : y;
            if (turn.mirrorU) u = stored.width - 1 - u;
            if (turn.mirrorV) v = stored.height - 1 - v;
            std::memcpy(&upright.bgra[(static_cast<size_t>(y) * static_cast<size_t>(upright.width) + x) * 4],
                        &stored.bgra[(static_cast<size_t>(v) * static_cast<size_t>(stored.width) + u) * 4], 4);
        }
    }
    *image = std::move(upright);
    return turn.swapped;
}
