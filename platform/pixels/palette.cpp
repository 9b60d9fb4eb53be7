/*
 * Turns the gathered statistics into a palette, writes it as the colour table, then dithers the
 * picture onto that same palette, so each packed index names its table entry.
 */
#include "platform/pixels/palette.h"

#include <cstring>
#include <vector>

#include "platform/geometry.h"
#include "platform/pixels/palette_match.h"

void ReduceToPalette(const PixelImage& image, PaletteStatistics* statistics, int bitsPerPixel, uint8_t* colours,
                     uint8_t* bits) {
    if ((bitsPerPixel != 8 && bitsPerPixel != 4) || colours == nullptr || bits == nullptr) return;
    if (!HoldsPixels(image) || statistics == nullptr) return;

    const size_t entries = size_t{1} << bitsPerPixel;
    const std::vector<PaletteColour> palette = ChoosePalette(statistics, entries);
    // At 4 bits this clears 16 * 4 = 64 bytes; the loop sets three bytes per chosen entry, so
    // every fourth byte stays zero.
    std::memset(colours, 0, entries * 4);
    for (size_t k = 0; k < palette.size(); ++k) {
        colours[k * 4 + 0] = static_cast<uint8_t>(palette[k].b);
        colours[k * 4 + 1] = static_cast<uint8_t>(palette[k].g);
        colours[k * 4 + 2] = static_cast<uint8_t>(palette[k].r);
    }
    PackDibRows(MatchPixels(image, palette), image.width, image.height, bitsPerPixel, bits);
}
