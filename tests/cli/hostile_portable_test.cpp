// tilemint-cli on a hostile tree, as an ordinary user meets it: every kind
// of bad or unusual file and folder beside good ones, in one table. Each is
// converted or reported with its reason, the run goes on, no earlier icon is
// replaced by a broken one and no temporary file is left.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/jpeg_markers.h"
#include "tests/support/cli_child.h"
#include "tests/support/cli_spawn_portable.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/scan_bombs.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;
using namespace cli_spawn;

constexpr size_t kIconBytes = 325638;
const std::string kEarlierIcon = "an earlier icon";

std::vector<uint8_t> Jpeg(int32_t width, int32_t height, JpegKind kind = JpegKind::kColour) {
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.kind = kind;
    return MakeJpeg(recipe);
}

// A photo whose entropy-coded data is overwritten in the middle.
std::vector<uint8_t> CorruptScan() {
    std::vector<uint8_t> jpeg = Jpeg(200, 120);
    const size_t scan = FindSegment(jpeg, IsScanHeader);
    for (size_t at = scan + 20; at + 2 < jpeg.size() && at < scan + 400; ++at) jpeg[at] = 0xA5;
    return jpeg;
}

std::vector<uint8_t> FaultOneHeaders() {
    JpegRecipe recipe;
    recipe.progressive = true;
    recipe.arithmetic = true;
    return HeadersOnly(WithClaimedSize(MakeJpeg(recipe), 14142, 14142));
}

std::vector<uint8_t> Turned() {
    JpegRecipe recipe;
    recipe.width = 40;
    recipe.height = 30;
    recipe.orientation = 6;
    return MakeJpeg(recipe);
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// PNG's chunk checksum: CRC-32 over the chunk's type and data (ISO 3309).
uint32_t ChunkCrc(const std::vector<uint8_t>& bytes, size_t from) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void AppendBigEndian(uint32_t value, std::vector<uint8_t>* bytes) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(static_cast<uint8_t>(value >> shift));
}

void AppendChunk(const char* type, const std::vector<uint8_t>& data, std::vector<uint8_t>* png) {
    AppendBigEndian(static_cast<uint32_t>(data.size()), png);
    const size_t typeAt = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    AppendBigEndian(ChunkCrc(*png, typeAt), png);
}

// A PNG header claiming width x height, 8-bit RGB, and an empty picture.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = Bytes("\x89PNG\r\n\x1A\n");
    std::vector<uint8_t> header;
    AppendBigEndian(width, &header);
    AppendBigEndian(height, &header);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    AppendChunk("IHDR", header, &png);
    AppendChunk("IDAT", {}, &png);
    return png;
}

// Below IN; '/' separates folders. A reason of null: converted. What is no
// file of bytes is made by make, in place of content.
struct HostileFile {
    std::string path;
    std::function<std::vector<uint8_t>()> content;
    const char* reason;
    std::function<void(const fs::path&)> make = nullptr;
};

void MakeFifo(const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }
void LinkTo(const char* target, const fs::path& path) { fs::create_symlink(target, path); }

// With IN in front, past the 259 bytes of the Windows build's paths; Linux allows it.
const std::string kLongName = "long/" + std::string(200, 'l') + ".jpg";

const HostileFile kFiles[] = {
    // With libjpeg's words for why.
    {"truncated.jpg", [] { std::vector<uint8_t> j = Jpeg(64, 48); j.resize(j.size() / 2); return j; },
     "cannot decode: Premature end of JPEG file"},
    {"empty.jpg", [] { return std::vector<uint8_t>{}; }, "cannot decode: Empty input file"},
    {"text.jpg", [] { return Bytes("not a picture\n"); }, "cannot decode: Not a JPEG file: starts with 0x6e 0x6f"},
    // What a file holds decides: a PNG is decoded (by libpng, with its words),
    // another format is named.
    {"png.jpg", [] { return Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"); }, "cannot decode: Read Error"},
    {"gif.jpg", [] { return Bytes("GIF89a\x01\0\x01\0"); }, "cannot decode: not a JPEG: a GIF file"},
    {"png claims 20000 squared.jpg", [] { return PngClaiming(20000, 20000); }, "picture too large"},
    {"random.jpg", [] { return Bytes("\x3A\x9F\x07\xC4\x55\x10\xEE\x02"); },
     "cannot decode: Not a JPEG file: starts with 0x3a 0x9f"},
    {"corrupt scan.jpg", CorruptScan, "cannot decode: Corrupt JPEG data: premature end of data segment"},
    {"one pixel.jpg", [] { return Jpeg(1, 1); }, nullptr},
    {"ten by seven.jpg", [] { return Jpeg(10, 7); }, nullptr},
    {"panorama.jpg", [] { return Jpeg(20000, 1200, JpegKind::kGrayscale); }, nullptr},
    {"claims 14142 squared.jpg", FaultOneHeaders, "picture too large"},
    {"101 scans.jpg", [] { return MakeRepeatedScans(64, 48, kMaxScans + 1); }, "too many scans"},
    {"100 scans.jpg", [] { return MakeRepeatedScans(64, 48, kMaxScans); }, nullptr},
    {"cmyk.jpg", [] { return Jpeg(30, 20, JpegKind::kCmyk); }, nullptr},
    {"gray.jpg", [] { return Jpeg(30, 20, JpegKind::kGrayscale); }, nullptr},
    {"turned.jpg", Turned, nullptr},
    {"\xE5\x86\x99\xE7\x9C\x9F/\xE8\xA1\xA8\xE7\xA4\xBA.jpg", [] { return Jpeg(30, 20); }, nullptr},  // 写真/表示.jpg
    {kLongName, [] { return Jpeg(30, 20); }, nullptr},
    {"locked/inside.jpg", [] { return Jpeg(30, 20); }, nullptr},      // the folder is made unreadable
    // Its icon's folder is read-only.
    {"read-only/kept.jpg", [] { return Jpeg(30, 20); }, "cannot write: permission denied"},
    // Opened as a file is, a FIFO waits for a writer for ever.
    {"fifo.jpg", nullptr, "not a regular file", MakeFifo},
    {"device.jpg", nullptr, "not a regular file", [](const fs::path& path) { LinkTo("/dev/zero", path); }},
    // A file gone since the walk found it, as a link to nothing is.
    {"dangling.jpg", nullptr, "no such file", [](const fs::path& path) { LinkTo("gone.jpg", path); }},
};

// Folders reported rather than walked: relative to IN, with their reason.
const std::pair<const char*, const char*> kReportedFolders[] = {
    {"locked", "cannot open folder"},
    {"loop", "link loop"},
};

// A run that hangs (on a file that never ends) is ended, and fails the test.
const std::string kEndedIfHung = "timeout -s KILL 120 ";

TEST(CliHostileTree, EveryFileConvertedOrReportedRunGoesOnNothingBrokenLeft) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    const fs::path out = root / "out";
    fs::create_directories(out);
    fs::permissions(out, fs::perms::all);  // the ordinary user writes here
    for (const HostileFile& file : kFiles) {
        const fs::path path = in / file.path;
        fs::create_directories(path.parent_path());
        if (file.make) {
            file.make(path);
        } else {
            WriteBytes(path.string(), file.content());
        }
        // Every failing file has an earlier icon that must stay as it was.
        if (file.reason != nullptr && file.path.find('/') == std::string::npos) {
            WriteText(out / fs::path(file.path).replace_extension(".ico"), kEarlierIcon);
        }
    }
    fs::create_directory_symlink(".", in / "loop");
    fs::create_directories(out / "read-only");
    WriteText(out / "read-only" / "kept.ico", kEarlierIcon);
    fs::permissions(out / "read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(in / "locked", fs::perms::none);

    const CliResult result = RunCliWithPrefix(root, kEndedIfHung + AsOrdinaryUser(), Quoted(in) + " " + Quoted(out));

    fs::permissions(in / "locked", fs::perms::owner_all);
    fs::permissions(out / "read-only", fs::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    size_t failures = 0;
    for (const HostileFile& file : kFiles) {
        SCOPED_TRACE(file.path);
        const fs::path icon = out / fs::path(file.path).replace_extension(".ico");
        if (file.path.rfind("locked/", 0) == 0) {
            EXPECT_FALSE(fs::exists(icon));  // its folder is reported below
            continue;
        }
        if (file.reason == nullptr) {
            EXPECT_EQ(ReadText(icon).size(), kIconBytes);
            continue;
        }
        ++failures;
        // A file that cannot be written is named by its icon, the others by the picture.
        const std::string reason = file.reason;
        const fs::path named = reason.rfind("cannot write", 0) == 0 ? icon : in / file.path;
        EXPECT_NE(result.err.find(named.string() + ": " + reason + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(ReadText(icon), kEarlierIcon);
    }
    for (const auto& [folder, reason] : kReportedFolders) {
        ++failures;
        EXPECT_NE(result.err.find("tilemint-cli: " + (in / folder).string() + ": " + reason + "\n"), std::string::npos)
            << result.err;
    }
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), static_cast<std::ptrdiff_t>(failures))
        << result.err;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
        EXPECT_EQ(entry.path().filename().string().find(".tilemint-"), std::string::npos) << entry.path();
    }
    RemoveTree(root);
}

// What a run tells of its files: its report's objects without their times,
// and its stderr's lines, each sorted.
struct RunTold {
    std::vector<std::string> objects;
    std::vector<std::string> lines;
    int exitCode = -1;
};

void AddTold(const fs::path& report, const CliResult& result, RunTold* told) {
    for (auto [path, object] : ReadReport(report)) {
        object.erase("ms");
        told->objects.push_back(object.dump());
    }
    for (size_t start = 0, end = 0; (end = result.err.find('\n', start)) != std::string::npos; start = end + 1) {
        told->lines.push_back(result.err.substr(start, end - start));
    }
    std::sort(told->objects.begin(), told->objects.end());
    std::sort(told->lines.begin(), told->lines.end());
}

size_t FailedIn(const fs::path& report) {
    size_t failed = 0;
    for (const auto& object : ReadReport(report)) failed += object.second.value("status", "") == "failed" ? 1 : 0;
    return failed;
}

// Four shards walk the whole tree; each record of the walk (two pictures
// with one icon, a link loop, a folder that cannot be listed) belongs to one
// of them, as its files do: the shards' reports and lines together are the
// whole run's, the README's jq count says what one run says, and only a
// shard that owns a failure fails.
TEST(CliHostileTree, FourShards_TogetherTellWhatOneRunTellsEachFailureOnce) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in";
    for (const char* folder : {"one", "two", "two/deeper", "three"}) {
        for (const char* sample : {"Storm.jpg", "nature/LadyBird.jpg"}) CopySample(sample, in / folder / sample);
    }
    CopySample("Garden.JPG", in / "pair" / "same.jpg");
    CopySample("Garden.JPG", in / "pair" / "same.JPG");
    fs::create_directory_symlink("..", in / "two" / "up");
    CopySample("Storm.jpg", in / "locked" / "hidden.jpg");
    fs::create_directories(root / "told");
    fs::permissions(root / "told", fs::perms::all);  // the ordinary user writes here
    fs::permissions(in / "locked", fs::perms::none);
    const auto run = [&](const std::string& options, const std::string& name, RunTold* told) {
        const fs::path report = root / "told" / (name + ".jsonl");
        const CliResult result = RunCliWithPrefix(root, kEndedIfHung + AsOrdinaryUser(),
                                                  options + " --quiet --report " + Quoted(report) + " " + Quoted(in) +
                                                      " " + Quoted(root / "told" / name));
        AddTold(report, result, told);
        told->exitCode = result.exitCode;
        return FailedIn(report);
    };
    RunTold whole;
    EXPECT_EQ(run("", "whole", &whole), 3u);
    EXPECT_EQ(whole.exitCode, 1);
    EXPECT_EQ(whole.lines.size(), 3u);
    RunTold shards;
    for (const char* share : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(share);
        RunTold one;
        const size_t failed = run(std::string("--shard ") + share + "/4", std::string("report-") + share, &one);
        EXPECT_EQ(one.exitCode, failed == 0 ? 0 : 1);
        shards.objects.insert(shards.objects.end(), one.objects.begin(), one.objects.end());
        shards.lines.insert(shards.lines.end(), one.lines.begin(), one.lines.end());
    }
    std::sort(shards.objects.begin(), shards.objects.end());
    std::sort(shards.lines.begin(), shards.lines.end());
    EXPECT_EQ(shards.objects, whole.objects);
    EXPECT_EQ(shards.lines, whole.lines);
    const std::string count = "jq -n '[inputs | select(.status == \"failed\")] | length' " +
                              Quoted(root / "told") + "/report-*.jsonl > " + Quoted(root / "count");
    EXPECT_EQ(ExitCodeOf(std::system(count.c_str())), 0);
    EXPECT_EQ(ReadText(root / "count"), "3\n");
    fs::permissions(in / "locked", fs::perms::owner_all);
    RemoveTree(root);
}

// An endless list keeps a run reading, so its address space is bounded:
// a reader that kept the line would end with bad_alloc, not fill the
// machine. The sanitizers reserve more than this at start; their builds go
// without the bound.
void BoundAddressSpace() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return;
#endif
#endif
    constexpr rlim_t kBytes = rlim_t{2} << 30;
    const rlimit limit = {kBytes, kBytes};
    setrlimit(RLIMIT_AS, &limit);
}

// A list of one endless line (/dev/zero, read without --null) is read
// without keeping it: far past any path's length the run still reads, an
// interrupt then ends the reading and the run, and the entry is reported
// once.
TEST(CliHostileList, EndlessLine_ReadUnkeptReportedOnceEndedByAnInterrupt) {
    const fs::path root = FreshTree();
    fs::create_directories(root / "in");
    const std::string err = (root / "err.txt").string();
    const pid_t child =
        StartCli({"--files-from", "/dev/zero", (root / "in").string(), (root / "out").string()}, [&err] {
            RedirectTo(STDOUT_FILENO, "/dev/null");
            RedirectTo(STDERR_FILENO, err.c_str());
            BoundAddressSpace();
        });
    ASSERT_GT(child, 0);
    constexpr uint64_t kFarPastAnyPath = uint64_t{64} << 20;
    const bool reading = WaitWhileRunning(child, [child] { return BytesRead(child) > kFarPastAnyPath; });
    kill(child, SIGINT);
    int status = 0;
    ASSERT_TRUE(WaitForEnd(child, &status));
    EXPECT_TRUE(reading) << "ended while reading";
    EXPECT_EQ(DescribeStatus(status), "exit 130");
    const std::string text = ReadText(err);
    EXPECT_EQ(text.rfind("tilemint-cli: holds a NUL byte; use --null\n", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "the entry and the interrupt, once each: " << text;
    RemoveTree(root);
}

}  // namespace
