// The twelve controls of the main window as three constant rows, and the
// proportional layout that places a row in a band of the client area: every
// control keeps the same fraction of the client width, the bands are fixed
// pixel heights. Pure arithmetic, in both builds; creating and moving the
// windows is the window build's (control_rows_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/geometry.h"
#include "window/command_ids.h"
#include "window/texts.h"

// Window style bits of the controls, with the values of the platform's BS_,
// CBS_ and WS_ constants (checked against them where the controls are made).
constexpr uint32_t kStylePushButton = 0x0;
constexpr uint32_t kStyleAutoRadioButton = 0x9;
constexpr uint32_t kStyleCenter = 0x300;
constexpr uint32_t kStyleVCenter = 0xC00;
constexpr uint32_t kStyleDropDownList = 0x3;
constexpr uint32_t kStyleAutoHScroll = 0x40;
constexpr uint32_t kStyleVScroll = 0x200000;
constexpr uint32_t kStyleTabStop = 0x10000;
constexpr uint32_t kStyleGroup = 0x20000;

constexpr uint32_t kPushButton = kStylePushButton | kStyleCenter | kStyleVCenter;
constexpr uint32_t kFolderBox = kStyleDropDownList | kStyleAutoHScroll | kStyleVScroll | kStyleTabStop;

// One control. The texts point into window/texts.h; each fits the 32 bytes
// (caption, class) and 40 bytes (tooltip) that the controls are given.
struct ControlSpec {
    int32_t weight = 0;             // share of the row: weight / sum of the row's weights
    const char* caption = kNoText;  // window text; empty for the folder boxes
    int32_t commandId = 0;          // child ID and WM_COMMAND identifier
    const char* className = kClassButton;
    uint32_t style = 0;       // WS_CHILD and WS_VISIBLE are added at creation
    uint32_t checkState = 0;  // buttons only: 1 checked
    const char* tooltip = kNoText;  // empty: the caption is the tooltip
};

constexpr size_t kCaptionBytes = 32;
constexpr size_t kTooltipBytes = 40;

constexpr ControlSpec kInputFolderRow[] = {
    {1, kCaptionInputFolder, IDC_BROWSE_INPUT, kClassButton, kPushButton, 0, kNoText},
    {5, kNoText, IDC_INPUT_FOLDER, kClassComboBox, kFolderBox, 0, kNoText},
    {1, kCaptionOpen, IDC_OPEN_INPUT, kClassButton, kPushButton, 0, kNoText},
};
constexpr ControlSpec kOutputFolderRow[] = {
    {1, kCaptionOutputFolder, IDC_BROWSE_OUTPUT, kClassButton, kPushButton, 0, kNoText},
    {5, kNoText, IDC_OUTPUT_FOLDER, kClassComboBox, kFolderBox, 0, kNoText},
    {1, kCaptionOpen, IDC_OPEN_OUTPUT, kClassButton, kPushButton, 0, kNoText},
};
constexpr ControlSpec kCommandRow[] = {
    {2, kCaptionCrop, IDC_CROP, kClassButton, kStyleAutoRadioButton | kStyleVCenter | kStyleGroup, 1, kNoText},
    {2, kCaptionShrink, IDC_SHRINK, kClassButton, kStyleAutoRadioButton | kStyleVCenter, 0, kNoText},
    {4, kCaptionStart, IDC_START, kClassButton, kPushButton, 0, kNoText},
    {4, kCaptionStop, IDC_STOP, kClassButton, kPushButton, 0, kNoText},
    {4, kCaptionExit, IDC_EXIT, kClassButton, kPushButton, 0, kNoText},
    {4, kCaptionAbout, IDC_ABOUT, kClassButton, kPushButton, 0, kNoText},
};

// A row with its fixed band: top inclusive, bottom exclusive, in client pixels.
struct ControlRow {
    const ControlSpec* specs;
    size_t count;
    int32_t top;
    int32_t bottom;
};
constexpr ControlRow kControlRows[] = {
    {kInputFolderRow, std::size(kInputFolderRow), 0, 26},
    {kOutputFolderRow, std::size(kOutputFolderRow), 26, 52},
    {kCommandRow, std::size(kCommandRow), 52, 78},
};
constexpr size_t kControlCount = std::size(kInputFolderRow) + std::size(kOutputFolderRow) + std::size(kCommandRow);
static_assert(kControlCount == 12, "the window has twelve controls");

constexpr int32_t SumOfWeights(const ControlSpec* specs, size_t count) {
    int32_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += specs[i].weight;
    return sum;
}
static_assert(SumOfWeights(kInputFolderRow, std::size(kInputFolderRow)) == 7, "row 1 weighs 7");
static_assert(SumOfWeights(kOutputFolderRow, std::size(kOutputFolderRow)) == 7, "row 2 weighs 7");
static_assert(SumOfWeights(kCommandRow, std::size(kCommandRow)) == 20, "row 3 weighs 20");

constexpr bool TextsFit(const ControlSpec* specs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const ControlSpec& spec = specs[i];
        if (std::char_traits<char>::length(spec.caption) >= kCaptionBytes) return false;
        if (std::char_traits<char>::length(spec.className) >= kCaptionBytes) return false;
        if (std::char_traits<char>::length(spec.tooltip) >= kTooltipBytes) return false;
    }
    return true;
}
static_assert(TextsFit(kInputFolderRow, std::size(kInputFolderRow)) &&
                  TextsFit(kOutputFolderRow, std::size(kOutputFolderRow)) &&
                  TextsFit(kCommandRow, std::size(kCommandRow)),
              "every caption, class name and tooltip fits its field");

// A folder box is given six band heights: its closed box takes what its font
// needs, the rest is its opened list.
inline bool IsFolderBox(const ControlSpec& spec) { return std::strcmp(spec.className, kClassComboBox) == 0; }

// One rectangle per entry of the row, side by side from clientLeft with no
// gaps: each is weight * client width / sum of weights wide (signed 32-bit,
// truncated), so up to count - 1 pixels may stay uncovered at the right end.
void LayoutRowRects(const ControlRow& row, int32_t clientLeft, int32_t clientRight, Rect* rects);
