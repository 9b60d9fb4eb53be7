// Two pictures that would give one icon, by the one rule that the walk and
// the list share: the same pairs to the walk and to --files-from, on a file
// system that keeps both names (the Windows build's holds one of each pair).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/folder_walker.h"
#include "platform/files.h"
#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

void CountVisit(void* context, const char*, const char*, const ListedPicture&) { ++*static_cast<int*>(context); }

TEST(SameIcon, ThePairsGiveOneIconToTheWalkAndToTheList) {
    const struct {
        const char* label;
        std::vector<std::string> files;  // below IN, with '/', in the list's order
        uint8_t foldsCase;               // the output's file system's
        int sameIcon;                    // later pictures reported
    } kCases[] = {
        {"the extension's case", {"a.jpg", "a.JPG"}, 0, 1},
        {"names that fold", {"photo.jpg", "PHOTO.jpg"}, 1, 1},
        {"names that fold, where the output keeps case", {"photo.jpg", "PHOTO.jpg"}, 0, 0},
        {"folders whose names fold", {"A/x.jpg", "a/x.jpg"}, 1, 1},
        {"folders whose names fold, where the output keeps case", {"A/x.jpg", "a/x.jpg"}, 0, 0},
        {"other names", {"a.jpg", "b.jpg", "a/a.jpg"}, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path root = FreshTree();
        const fs::path in = root / "in";
        std::string list;
        for (const std::string& file : c.files) {
            fs::create_directories((in / file).parent_path());
            WriteText(in / file, "");
            list += file + "\n";
        }

        ConversionJob job;
        job.settings.recurse = 1;
        job.settings.foldsCase = c.foldsCase;
        std::snprintf(job.settings.inputRoot, sizeof job.settings.inputRoot, "%s", in.string().c_str());
        int visits = 0;
        WalkFolder("", &job, CountVisit, &visits);
        EXPECT_EQ(job.counts.failed, c.sameIcon);
        EXPECT_EQ(visits, static_cast<int>(c.files.size()) - c.sameIcon);

        // The command line asks OUT's own file system.
        fs::create_directories(root / "out");
        if (FolderFoldsCase((root / "out").string().c_str()) == (c.foldsCase != 0)) {
            WriteText(root / "list.txt", list);
            const CliResult result = RunCli(root, "--files-from " + Quoted(root / "list.txt") + " " + Quoted(in) + " " +
                                                      Quoted(root / "out"));
            EXPECT_EQ(CountOf(result.err, ": same icon as "), static_cast<size_t>(c.sameIcon)) << result.err;
        }
        RemoveTree(root);
    }
}

}  // namespace
