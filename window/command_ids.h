// The child-window IDs of the main window's controls, which are also the
// command IDs their WM_COMMAND notifications carry. IDC_EXIT is IDCANCEL, so
// Esc through the dialog keyboard interface is the exit command.
#pragma once

constexpr int IDC_EXIT = 2;
constexpr int IDC_STOP = 3;
constexpr int IDC_ABOUT = 9;
constexpr int IDC_START = 1028;
constexpr int IDC_OPEN_INPUT = 1029;
constexpr int IDC_OPEN_OUTPUT = 1030;
constexpr int IDC_BROWSE_INPUT = 1031;
constexpr int IDC_BROWSE_OUTPUT = 1032;
constexpr int IDC_CROP = 1056;
constexpr int IDC_SHRINK = 1057;
constexpr int IDC_INPUT_FOLDER = 1136;
constexpr int IDC_OUTPUT_FOLDER = 1137;
