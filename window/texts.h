// The window's own texts, in one place. The source is UTF-8; the window build
// compiles with -fexec-charset=CP932, so they reach the binary in code page 932.
#pragma once

#include "tilemint_version.h"

constexpr char kWindowClassName[] = "Tilemint";  // also the window's title

// Control captions: input folder, open, output folder, start, stop, exit,
// version information.
constexpr char kCaptionInputFolder[] = "入力フォルダ";
constexpr char kCaptionOpen[] = "開く";
constexpr char kCaptionOutputFolder[] = "出力フォルダ";
constexpr char kCaptionCrop[] = "Crop";
constexpr char kCaptionShrink[] = "Shrink";
constexpr char kCaptionStart[] = "開始";
constexpr char kCaptionStop[] = "中止";
constexpr char kCaptionExit[] = "終了";
constexpr char kCaptionAbout[] = "バージョン情報";
constexpr char kNoText[] = "";

constexpr char kClassButton[] = "Button";
constexpr char kClassComboBox[] = "ComboBox";

// Below the first failures of the status bar's tip: "and %d more".
constexpr char kMoreFailuresFormat[] = "…他 %d 件";

constexpr char kChooseFolderTitle[] = "フォルダの選択";  // above the chooser's folder tree: select a folder
constexpr char kExploreVerb[] = "explore";

// The version box: its caption ("version information") and its four lines,
// the name in full-width letters first.
constexpr char kVersionCaption[] = "バージョン情報";
constexpr char kVersionText[] = "Ｔｉｌｅｍｉｎｔ\nVer " TILEMINT_VERSION_COMMAS "\nRelease\nTilemint contributors";
