// The one record that start-up, the window, the worker, the walker and the
// converter share: the roots, the fitting mode, progress and control flags,
// the run's counts and who hears of the run.
// A plain value with no operations; its address is passed, never a copy.
// Header only, so that the converter can read it without linking the walk.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/run_observer.h"
#include "convert/shares.h"
#include "platform/paths.h"

// Reset together, when a run begins (BeginRun).
struct RunCounts {
    int32_t converted = 0;  // icons written
    int32_t failed = 0;
    int32_t skipped = 0;    // passed over without a failure: a folder reached again through a link, an icon up to date
    int32_t abandoned = 0;  // decodes given up when the run was stopped (AbandonDecodes): not failures
    int32_t deleted = 0;    // icons and folders the command line's --delete removed
    int32_t keptProfiles = 0;  // pictures converted with an ICC profile left as stored that would have converted
};

// What a run is asked to do, set before it begins and read by the walk and
// every conversion: one value, which the command line copies whole into each
// of its threads' jobs.
struct RunSettings {
    int32_t recurse = 0;        // non-zero: the walk descends into subfolders
    char inputRoot[kMaxPath] = {};
    char outputRoot[kMaxPath] = {};
    uint8_t crop = 0;       // 1: Crop fitting, 0: Shrink
    uint8_t keepOrientation = 0;  // 1: the EXIF orientation tag is ignored (the command line's --keep-orientation)
    uint8_t manageColour = 0;     // 1: embedded ICC profiles are converted to sRGB (--color-manage, portable build)
    // 1: the output tree's file system takes names that differ in letter
    // case only for one (FAT, exFAT, Windows'), so that two such pictures
    // would give one icon; the run sets it from OUT before the walk.
    uint8_t foldsCase = 0;
    // Patterns of the entries the walk passes over (the command line's
    // --exclude, batch/exclusion.h); none for the window, which walks every folder.
    const std::vector<std::string>* exclude = nullptr;
    // The share of the tree this run takes (the command line's --shard; 1/1,
    // all of it, for the window): a record of another share's picture or
    // folder is neither counted nor told, as that share's run records it.
    Shard shard;
};

struct ConversionJob {
    void* instance = nullptr;   // the program's module (HINSTANCE), window build only
    void* font = nullptr;       // the message font (HFONT), owned by start-up
    void* statusBar = nullptr;  // the main window's status bar (HWND)
    RunSettings settings;
    int32_t processed = 0;  // files begun in this run; written by the converting thread only
    std::atomic<uint8_t> busy{0};    // set by the start command, cleared by the worker last
    std::atomic<uint8_t> cancel{0};  // set by stop/exit on the main thread, polled by the worker

    // What became of this run's files: written by the converting thread,
    // read after the run (the window's count, the CLI's summary and exit code).
    RunCounts counts;
    RunObserver observer;  // who hears of the run: the window, the command line or a test
};
