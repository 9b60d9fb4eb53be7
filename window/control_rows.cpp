/*
 * Turns a row's weights into pixel rectangles without touching a window, so creating and moving
 * controls can share the same arithmetic.
 */
#include "window/control_rows.h"

void LayoutRowRects(const ControlRow& row, int32_t clientLeft, int32_t clientRight, Rect* rects) {
    const int32_t sum = SumOfWeights(row.specs, row.count);  // a constant above 0 for every row
    const int32_t clientWidth = clientRight - clientLeft;
    const int32_t bandHeight = row.bottom - row.top;
    int32_t x = clientLeft;
    for (size_t i = 0; i < row.count; ++i) {
        const ControlSpec& spec = row.specs[i];
        // Multiplying first keeps the share: 5 * 700 / 7 is 500, while 5 / 7 alone would be 0.
        const int32_t width = spec.weight * clientWidth / sum;
        const int32_t height = IsFolderBox(spec) ? 6 * bandHeight : bandHeight;
        rects[i] = Rect{x, row.top, x + width, row.top + height};
        x += width;
    }
}
