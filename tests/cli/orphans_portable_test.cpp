// tilemint-cli --delete beside links in OUT: a link to an icon, or to a
// folder of icons, outside OUT is neither followed nor removed, whatever it
// points to; and where permissions have their say, run as an ordinary user:
// a folder of IN that cannot be listed proves nothing gone, and a deletion
// that fails is told once. A listing of IN cut short by a read error
// (preloaded: tests/preload/system_faults.cpp) proves nothing gone either,
// and a FIFO or a device where an icon would be is never even opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

TEST(CliDeletePortable, LinksInOut_NeitherFollowedNorRemoved) {
    const fs::path root = FreshTree();
    CopySample("Storm.jpg", root / "in" / "Storm.jpg");
    // Own icons outside OUT, whose pictures IN has not.
    for (const char* icon : {"outside/x.ico", "outside/folder/y.ico"}) {
        const CliResult made = RunCli(root, "--quiet " + Quoted(root / "in" / "Storm.jpg") + " " + Quoted(root / icon));
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    fs::create_directories(root / "out");
    fs::create_symlink(root / "outside" / "x.ico", root / "out" / "x.ico");
    fs::create_directory_symlink(root / "outside" / "folder", root / "out" / "folder");
    const CliResult result = RunCli(root, "--delete " + Quoted(root / "in") + " " + Quoted(root / "out"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(", deleted 0, "), std::string::npos) << result.out;
    EXPECT_TRUE(fs::is_symlink(root / "out" / "x.ico"));
    EXPECT_TRUE(fs::is_symlink(root / "out" / "folder"));
    EXPECT_EQ(NamesOf(ReadTree(root / "outside")), (std::vector<std::string>{"folder/y.ico", "x.ico"}));
    RemoveTree(root);
}

// Makes each folder writable by everyone, so that the ordinary user could
// delete in it: what stays, stays by the program's judgement.
void OpenToEveryone(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) fs::permissions(folder, fs::perms::all);
}

// A folder of IN that cannot be listed proves nothing below it gone; one
// whose names can be listed but not searched proves gone only what it has
// no name for (deeper), nothing below a folder it names.
TEST(CliDeletePortable, AFolderOfInThatCannotBeListed_NothingBelowItGoes) {
    const struct {
        const char* label;
        fs::perms perms;
        const char* told;  // the folder of IN told, below IN
        std::vector<std::string> left;
    } kCases[] = {
        {"not to be listed", fs::perms::none, "priv", {"a.ico", "priv/deeper/q.ico", "priv/p.ico", "priv/sub/s.ico"}},
        {"names only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, "priv/sub",
         {"a.ico", "priv/p.ico", "priv/sub/s.ico"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path root = FreshTree();
        const fs::path in = root / "in";
        const fs::path out = root / "out";
        CopySample("Storm.jpg", in / "a.jpg");
        CopySample("Storm.jpg", in / "priv" / "p.jpg");
        CopySample("Storm.jpg", in / "priv" / "sub" / "s.jpg");
        PlaceOwnIcons(root, {out / "priv" / "p.ico", out / "priv" / "deeper" / "q.ico", out / "priv" / "sub" / "s.ico",
                             out / "gone.ico"});
        OpenToEveryone({out, out / "priv", out / "priv" / "deeper", out / "priv" / "sub"});
        fs::permissions(in / "priv", c.perms);
        const CliResult result =
            RunCliWithPrefix(root, AsOrdinaryUser(), "--delete " + Quoted(in) + " " + Quoted(out));
        fs::permissions(in / "priv", fs::perms::owner_all);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find((in / c.told).string() + ": cannot open folder"), std::string::npos) << result.err;
        EXPECT_EQ(NamesOf(ReadTree(out)), c.left);
        RemoveTree(root);
    }
}

// A link of IN into a folder that may not be searched cannot be asked what
// it leads to: a folder of pictures perhaps, so nothing below its folder
// goes, and the walk says that it cannot look into it.
TEST(CliDeletePortable, ALinkOfInThatCannotBeFollowed_NothingBelowItsFolderGoes) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    CopySample("Storm.jpg", in / "a.jpg");
    CopySample("Storm.jpg", root / "hidden" / "d" / "h.jpg");
    fs::create_directory_symlink(root / "hidden" / "d", in / "d");
    PlaceOwnIcons(root, {out / "d" / "h.ico", out / "gone.ico"});
    OpenToEveryone({out, out / "d"});
    fs::permissions(root / "hidden", fs::perms::none);
    const CliResult result = RunCliWithPrefix(root, AsOrdinaryUser(), "--delete " + Quoted(in) + " " + Quoted(out));
    fs::permissions(root / "hidden", fs::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.err, "tilemint-cli: " + (in / "d").string() + ": cannot open folder\n");
    EXPECT_EQ(NamesOf(ReadTree(out)), (std::vector<std::string>{"a.ico", "d/h.ico", "gone.ico"})) << result.err;
    RemoveTree(root);
}

TEST(CliDeletePortable, ADeletionThatFails_ToldOnceAsCannotDeleteExitOne) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    CopySample("Storm.jpg", in / "a.jpg");
    PlaceOwnIcons(root, {out / "locked" / "gone.ico", out / "open" / "gone.ico"});
    OpenToEveryone({out, out / "open"});
    fs::permissions(out / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const CliResult result = RunCliWithPrefix(root, AsOrdinaryUser(), "--delete " + Quoted(in) + " " + Quoted(out));
    fs::permissions(out / "locked", fs::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.err,
              "tilemint-cli: " + (out / "locked" / "gone.ico").string() + ": cannot delete: permission denied\n");
    EXPECT_NE(result.out.find("failed 1, skipped 0, deleted 2, "), std::string::npos) << result.out;
    EXPECT_EQ(NamesOf(ReadTree(out)), (std::vector<std::string>{"a.ico", "locked/gone.ico"}));
    EXPECT_FALSE(fs::exists(out / "open"));
    RemoveTree(root);
}

// As rsync tells a folder it cannot read: kept, with all above it, and told
// once, exit 1; a dry run tells it too.
TEST(CliDeletePortable, AFolderOfOutThatCannotBeOpened_KeptAndToldExitOne) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    CopySample("Storm.jpg", in / "a.jpg");
    PlaceOwnIcons(root, {out / "a.ico", out / "up" / "locked" / "gone.ico", out / "open" / "gone.ico"});
    OpenToEveryone({out, out / "up", out / "open"});
    fs::permissions(out / "up" / "locked", fs::perms::none);
    const std::string told = "tilemint-cli: " + (out / "up" / "locked").string() + ": cannot open folder: permission denied\n";
    for (const char* dryRun : {"--dry-run ", ""}) {
        SCOPED_TRACE(dryRun);
        const CliResult result =
            RunCliWithPrefix(root, AsOrdinaryUser(), dryRun + ("--delete " + Quoted(in) + " " + Quoted(out)));
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(result.err, told);
    }
    fs::permissions(out / "up" / "locked", fs::perms::owner_all);
    EXPECT_EQ(NamesOf(ReadTree(out)), (std::vector<std::string>{"a.ico", "up/locked/gone.ico"}));
    RemoveTree(root);
}

// A prefix that runs the command line with the faults preloaded, each
// variable set as given (already quoted).
std::string WithFaults(const std::string& variables) {
    return "env LD_PRELOAD=" + std::string(TILEMINT_FAULTS_PATH) +
           " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" " + variables + " ";
}

TEST(CliDeletePortable, AListingOfInCutShort_NothingBelowItGoes) {
    const fs::path root = fs::canonical(FreshTree());
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    CopySample("Storm.jpg", in / "a.jpg");
    CopySample("Storm.jpg", in / "cut" / "p.jpg");
    PlaceOwnIcons(root, {out / "cut" / "p.ico", out / "gone.ico"});
    const std::string faults = WithFaults("TILEMINT_FAULT_LIST_CUT=" + Quoted(in / "cut"));
    const CliResult result = RunCliWithPrefix(root, faults, "--delete " + Quoted(in) + " " + Quoted(out));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find((in / "cut").string() + ": cannot open folder"), std::string::npos) << result.err;
    EXPECT_EQ(NamesOf(ReadTree(out)), (std::vector<std::string>{"a.ico", "cut/p.ico"}));
    RemoveTree(root);
}

// Opening a device runs its driver (a tape rewinds, a watchdog starts) and
// opening a FIFO lets its writer go: at an icon's place neither is opened,
// nor removed (a device only where the test may make one, as root).
TEST(CliDeletePortable, AFifoOrADeviceAtAnIconsPlace_NeitherOpenedNorRemoved) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    const fs::path opens = root / "opens.txt";
    CopySample("Storm.jpg", in / "a.jpg");
    PlaceOwnIcons(root, {out / "gone.ico"});
    ASSERT_EQ(mkfifo((out / "fifo.ico").c_str(), 0644), 0);
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(mknod((out / "device.ico").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
    }
    const CliResult result = RunCliWithPrefix(root, WithFaults("TILEMINT_FAULT_NOTE_OPENS=" + Quoted(opens)),
                                              "--delete " + Quoted(in) + " " + Quoted(out));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string opened = ReadText(opens);
    EXPECT_NE(opened.find("gone.ico\n"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("fifo.ico"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("device.ico"), std::string::npos) << opened;
    EXPECT_FALSE(fs::exists(out / "gone.ico"));
    EXPECT_TRUE(fs::is_fifo(out / "fifo.ico"));
    EXPECT_EQ(fs::is_character_file(out / "device.ico"), asRoot);
    RemoveTree(root);
}

}  // namespace
