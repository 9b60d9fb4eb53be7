/*
 * Checks the table of control rows and the layout made from it, with no window involved. One test
 * lays out each row at several client widths and compares every rectangle with numbers written out
 * by hand; the other checks which controls count as folder boxes.
 */
#include "window/control_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each width is rounded down and each left is the sum of the widths before it, so neighbours meet
// without a gap. At 684, 100 * 684 / 700 gives 97 and 500 gives 488, so the third control starts
// at 585, not at 600 * 684 / 700 = 586. The pixels lost to rounding, 2 here, stay free at the
// right.
struct RowCase {
    const char* label;
    int32_t clientWidth;
    std::vector<int32_t> lefts[3];   // per row, in table order
    std::vector<int32_t> widths[3];
};

// 700: the table's own width; 684: the client width of the 700-pixel frame
// (8-pixel borders); 683 and 0 as the layout's edge cases; 1920 a wide screen.
const RowCase kCases[] = {
    {"700",
     700,
     {{0, 100, 600}, {0, 100, 600}, {0, 70, 140, 280, 420, 560}},
     {{100, 500, 100}, {100, 500, 100}, {70, 70, 140, 140, 140, 140}}},
    {"684",
     684,
     {{0, 97, 585}, {0, 97, 585}, {0, 68, 136, 272, 408, 544}},
     {{97, 488, 97}, {97, 488, 97}, {68, 68, 136, 136, 136, 136}}},
    {"683",
     683,
     {{0, 97, 584}, {0, 97, 584}, {0, 68, 136, 272, 408, 544}},
     {{97, 487, 97}, {97, 487, 97}, {68, 68, 136, 136, 136, 136}}},
    {"0", 0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
    {"1920",
     1920,
     {{0, 274, 1645}, {0, 274, 1645}, {0, 192, 384, 768, 1152, 1536}},
     {{274, 1371, 274}, {274, 1371, 274}, {192, 192, 384, 384, 384, 384}}},
};

TEST(LayoutRowRects, EveryControlOfEveryRowAtItsShareOfTheWidthInItsBand) {
    const int32_t bandTops[3] = {0, 26, 52};
    for (const RowCase& c : kCases) {
        SCOPED_TRACE(c.label);
        for (size_t row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const ControlRow& controls = kControlRows[row];
            ASSERT_EQ(controls.top, bandTops[row]);
            ASSERT_EQ(controls.bottom, bandTops[row] + 26);
            // Stops the test before the loop below could index past the end of the expected lists.
            ASSERT_EQ(controls.count, c.lefts[row].size());
            Rect rects[kControlCount];
            LayoutRowRects(controls, 0, c.clientWidth, rects);
            for (size_t i = 0; i < controls.count; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(rects[i].left, c.lefts[row][i]);
                EXPECT_EQ(rects[i].right - rects[i].left, c.widths[row][i]);
                EXPECT_EQ(rects[i].top, controls.top);
                // The folder boxes reach six bands down: 156 pixels of closed box and list.
                const int32_t height = IsFolderBox(controls.specs[i]) ? 156 : 26;
                EXPECT_EQ(rects[i].bottom - rects[i].top, height);
            }
        }
    }
}

TEST(ControlRows, OnlyTheMiddleOfTheFolderRowsIsAFolderBox) {
    for (const ControlRow& row : kControlRows) {
        for (size_t i = 0; i < row.count; ++i) {
            // Rows are told apart by the address of their specs, so the check does not depend on
            // their order in the table.
            const bool folderRow = row.specs == kInputFolderRow || row.specs == kOutputFolderRow;
            EXPECT_EQ(IsFolderBox(row.specs[i]), folderRow && i == 1) << row.specs[i].commandId;
        }
    }
}

}  // namespace
