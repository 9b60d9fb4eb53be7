#include "platform/imaging_libjpeg/profile_checks.h"

#include <algorithm>
#include <iterator>

namespace {

struct ProblemNote {
    ProfileProblem problem;
    const char* note;
};
constexpr ProblemNote kProblemNotes[] = {
    {ProfileProblem::kNone, ""},
    {ProfileProblem::kTooLarge, "colour profile ignored: larger than 4 MiB"},
    {ProfileProblem::kIncomplete, "colour profile ignored: its chunks do not make it whole"},
    {ProfileProblem::kDamaged, "colour profile ignored: damaged"},
    {ProfileProblem::kGridTooLarge, "colour profile ignored: colour table grid too large"},
    {ProfileProblem::kCurveTooLong, "colour profile ignored: curve too long"},
    {ProfileProblem::kChannelsMismatch, "colour profile ignored: colour table of other channels than its colours"},
    {ProfileProblem::kOnlyFloatTables, "colour profile ignored: only multiProcessElement tables, which are not read"},
    {ProfileProblem::kOtherColourSpace, "colour profile ignored: for other colours than the picture's"},
    {ProfileProblem::kTransformTooLarge, "colour profile ignored: its transform needs more memory than allowed"},
    {ProfileProblem::kNoTransform, "colour profile ignored: no transform to sRGB"},
};
static_assert(std::size(kProblemNotes) == static_cast<size_t>(ProfileProblem::kNoTransform) + 1,
              "a note for every problem");

constexpr uint32_t Signature(const char (&name)[5]) {
    return uint32_t{static_cast<uint8_t>(name[0])} << 24 | uint32_t{static_cast<uint8_t>(name[1])} << 16 |
           uint32_t{static_cast<uint8_t>(name[2])} << 8 | uint32_t{static_cast<uint8_t>(name[3])};
}

// The tags that a transform from a picture's colours to sRGB reads with
// the relative colorimetric intent (ICC.1:2010, 8.3 to 8.5, and Little
// CMS's fallback from A2B1 to A2B0), and the description and white point
// that tell an sRGB profile. Every other tag is left out of the table.
constexpr uint32_t kKeptTags[] = {
    Signature("desc"), Signature("wtpt"), Signature("chad"), Signature("rXYZ"), Signature("gXYZ"), Signature("bXYZ"),
    Signature("rTRC"), Signature("gTRC"), Signature("bTRC"), Signature("kTRC"), Signature("A2B0"), Signature("A2B1"),
};
// Floating-point tables (multiProcessElement): Little CMS would take one
// before the A2B tables, and its curves of many segments cost it minutes
// and gigabytes to evaluate.
constexpr uint32_t kFloatTables[] = {
    Signature("D2B0"), Signature("D2B1"), Signature("D2B2"), Signature("D2B3"),
    Signature("B2D0"), Signature("B2D1"), Signature("B2D2"), Signature("B2D3"),
};

// The channels of the colour spaces a picture's profile may be of, and of
// the connection spaces (ICC.1:2010, 7.2.6 and 7.2.7).
struct SpaceChannels {
    uint32_t space;
    uint32_t channels;
};
constexpr SpaceChannels kSpaceChannels[] = {
    {Signature("GRAY"), 1}, {Signature("RGB "), 3}, {Signature("CMYK"), 4},
    {Signature("XYZ "), 3}, {Signature("Lab "), 3},
};

uint32_t ChannelsOf(uint32_t space) {
    for (const SpaceChannels& entry : kSpaceChannels) {
        if (entry.space == space) return entry.channels;
    }
    return 0;
}

// Header fields and the tag table (ICC.1:2010, 7.2 and 7.3).
constexpr size_t kColourSpaceAt = 16;
constexpr size_t kConnectionSpaceAt = 20;
constexpr size_t kTagCountAt = 128;
constexpr size_t kTagTableAt = 132;
constexpr size_t kTagEntryBytes = 12;

// Big-endian reads inside bytes; past its end they read 0 and say so.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Has(size_t at, size_t count) const { return at <= size && count <= size - at; }
    uint32_t U8(size_t at) const { return Has(at, 1) ? data[at] : 0; }
    uint32_t U16(size_t at) const { return Has(at, 2) ? uint32_t{data[at]} << 8 | data[at + 1] : 0; }
    uint32_t U32(size_t at) const { return Has(at, 4) ? U16(at) << 16 | U16(at + 2) : 0; }
    Bytes From(size_t at, size_t count) const { return Has(at, count) ? Bytes{data + at, count} : Bytes{}; }
};

// What a colour table's channels must be: the profile's colour space in,
// its connection space out.
struct TableChannels {
    uint32_t inputs = 0;
    uint32_t outputs = 0;
};

// points^inputs, or past kMaxGridPoints.
uint64_t GridPoints(const uint32_t* sides, uint32_t inputs) {
    uint64_t points = 1;
    for (uint32_t i = 0; i < inputs && points <= kMaxGridPoints; ++i) points *= sides[i];
    return points;
}

ProfileProblem CheckGrid(uint64_t points, uint64_t valueBytes, uint64_t tableBytes, size_t room) {
    if (points > kMaxGridPoints || points * valueBytes > room || tableBytes > room - points * valueBytes) {
        return ProfileProblem::kGridTooLarge;
    }
    return ProfileProblem::kNone;
}

// curv: a count and 16-bit entries (10.5).
ProfileProblem CheckCurv(const Bytes& tag) {
    const uint32_t entries = tag.U32(8);
    if (entries > kMaxCurveEntries || !tag.Has(12, size_t{2} * entries)) return ProfileProblem::kCurveTooLong;
    return ProfileProblem::kNone;
}

// The bytes of the curve at its start (curv or para, 10.5 and 10.18),
// padded to 4; 0 for another type, which Little CMS refuses by itself.
size_t CurveBytes(const Bytes& curve) {
    constexpr uint32_t kParameters[] = {1, 3, 4, 5, 7};  // by function type
    if (curve.U32(0) == Signature("curv")) return (12 + size_t{2} * curve.U32(8) + 3) / 4 * 4;
    const uint32_t function = curve.U16(8);
    if (curve.U32(0) != Signature("para") || function >= std::size(kParameters)) return 0;
    return 12 + size_t{4} * kParameters[function];
}

// count curves one after the other from at (lutAToBType's A, M and B).
ProfileProblem CheckCurves(const Bytes& tag, size_t at, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const Bytes curve = tag.From(at, tag.size - std::min(at, tag.size));
        if (curve.U32(0) == Signature("curv") && CheckCurv(curve) != ProfileProblem::kNone) {
            return ProfileProblem::kCurveTooLong;
        }
        const size_t bytes = CurveBytes(curve);
        if (bytes == 0) return ProfileProblem::kNone;
        if (!tag.Has(at, bytes)) return ProfileProblem::kCurveTooLong;
        at += bytes;
    }
    return ProfileProblem::kNone;
}

// lut8Type and lut16Type (10.8, 10.9): channels, grid points a side,
// a matrix, then the input tables, the grid and the output tables.
ProfileProblem CheckLut(const Bytes& tag, const TableChannels& channels, bool sixteenBits) {
    const uint32_t inputs = tag.U8(8);
    const uint32_t outputs = tag.U8(9);
    if (inputs != channels.inputs || outputs != channels.outputs) return ProfileProblem::kChannelsMismatch;
    const uint32_t side = tag.U8(10);
    const uint32_t sides[] = {side, side, side, side};
    const size_t tablesAt = sixteenBits ? 52 : 48;
    const uint64_t valueBytes = sixteenBits ? 2 : 1;
    const uint64_t inputEntries = sixteenBits ? tag.U16(48) : 256;
    const uint64_t outputEntries = sixteenBits ? tag.U16(50) : 256;
    if (!tag.Has(tablesAt, 0)) return ProfileProblem::kDamaged;
    const size_t room = tag.size - tablesAt;
    const uint64_t tableBytes = (inputEntries * inputs + outputEntries * outputs) * valueBytes;
    if (tableBytes > room) return ProfileProblem::kCurveTooLong;
    return CheckGrid(GridPoints(sides, inputs), outputs * valueBytes, tableBytes, room);
}

// lutAToBType (10.10): B curves, a matrix and M curves, a grid, A curves,
// each where its offset says, 0 for none.
ProfileProblem CheckLutAToB(const Bytes& tag, const TableChannels& channels) {
    const uint32_t inputs = tag.U8(8);
    const uint32_t outputs = tag.U8(9);
    if (inputs != channels.inputs || outputs != channels.outputs) return ProfileProblem::kChannelsMismatch;
    const uint32_t curvesB = tag.U32(12);
    const uint32_t curvesM = tag.U32(20);
    const uint32_t grid = tag.U32(24);
    const uint32_t curvesA = tag.U32(28);
    ProfileProblem problem = ProfileProblem::kNone;
    if (curvesB != 0) problem = CheckCurves(tag, curvesB, outputs);
    if (problem == ProfileProblem::kNone && curvesM != 0) problem = CheckCurves(tag, curvesM, outputs);
    if (problem == ProfileProblem::kNone && curvesA != 0) problem = CheckCurves(tag, curvesA, inputs);
    if (problem != ProfileProblem::kNone || grid == 0) return problem;
    // 16 bytes of points a side, the precision in bytes, 3 of padding.
    if (!tag.Has(grid, 20)) return ProfileProblem::kGridTooLarge;
    uint32_t sides[16] = {};
    for (uint32_t i = 0; i < inputs && i < 16; ++i) sides[i] = tag.U8(grid + i);
    const uint64_t precision = tag.U8(grid + 16);
    return CheckGrid(GridPoints(sides, inputs), outputs * precision, 0, tag.size - grid - 20);
}

// multiLocalizedUnicodeType (10.15): a count of 12-byte records, each a
// language, a country, a length and an offset. Little CMS allocates an
// entry for every record it is told of before it reads one: they must lie
// inside the tag (a 5 KB profile claiming 4.5 million asked 71 MB).
ProfileProblem CheckMluc(const Bytes& tag) {
    constexpr size_t kRecordsAt = 16;
    constexpr uint32_t kRecordBytes = 12;
    const uint32_t records = tag.U32(8);
    if (tag.U32(12) != kRecordBytes || !tag.Has(kRecordsAt, size_t{records} * kRecordBytes)) {
        return ProfileProblem::kDamaged;
    }
    return ProfileProblem::kNone;
}

ProfileProblem CheckTag(uint32_t signature, const Bytes& tag, const TableChannels& channels) {
    const uint32_t type = tag.U32(0);
    const bool table = signature == Signature("A2B0") || signature == Signature("A2B1");
    if (type == Signature("curv")) return CheckCurv(tag);
    if (type == Signature("mluc")) return CheckMluc(tag);
    if (table && type == Signature("mft1")) return CheckLut(tag, channels, false);
    if (table && type == Signature("mft2")) return CheckLut(tag, channels, true);
    if (table && type == Signature("mAB ")) return CheckLutAToB(tag, channels);
    // Any other type: Little CMS reads it whole from its few bytes, or refuses
    // it.
    return ProfileProblem::kNone;
}

bool Listed(const uint32_t* first, const uint32_t* last, uint32_t signature) {
    return std::find(first, last, signature) != last;
}

CheckedProfile WithProblem(ProfileProblem problem) {
    CheckedProfile checked;
    checked.problem = problem;
    return checked;
}

}  // namespace

const char* ProfileNote(ProfileProblem problem) { return kProblemNotes[static_cast<size_t>(problem)].note; }

CheckedProfile CheckProfile(const std::vector<uint8_t>& profile) {
    // Little CMS reads no further than the size the header gives.
    Bytes whole{profile.data(), profile.size()};
    whole.size = std::min<size_t>(whole.size, whole.U32(0));
    const uint32_t tagCount = whole.U32(kTagCountAt);
    if (!whole.Has(kTagTableAt, size_t{tagCount} * kTagEntryBytes)) return WithProblem(ProfileProblem::kDamaged);
    TableChannels channels;
    channels.inputs = ChannelsOf(whole.U32(kColourSpaceAt));
    channels.outputs = ChannelsOf(whole.U32(kConnectionSpaceAt));
    if (channels.inputs == 0 || channels.outputs == 0) return WithProblem(ProfileProblem::kOtherColourSpace);

    CheckedProfile checked;
    checked.bytes.assign(whole.data, whole.data + whole.size);
    std::vector<uint32_t> kept;
    size_t keptAt = kTagTableAt;
    for (uint32_t i = 0; i < tagCount; ++i) {
        const size_t entry = kTagTableAt + i * kTagEntryBytes;
        const uint32_t signature = whole.U32(entry);
        checked.droppedFloatTables |= Listed(std::begin(kFloatTables), std::end(kFloatTables), signature);
        // The first of a signature; Little CMS passes over the others.
        if (!Listed(std::begin(kKeptTags), std::end(kKeptTags), signature) ||
            Listed(kept.data(), kept.data() + kept.size(), signature)) {
            continue;
        }
        const Bytes tag = whole.From(whole.U32(entry + 4), whole.U32(entry + 8));
        if (tag.data == nullptr) return WithProblem(ProfileProblem::kDamaged);  // a cut profile
        const ProfileProblem problem = CheckTag(signature, tag, channels);
        if (problem != ProfileProblem::kNone) return WithProblem(problem);
        kept.push_back(signature);
        std::copy(whole.data + entry, whole.data + entry + kTagEntryBytes, checked.bytes.begin() + keptAt);
        keptAt += kTagEntryBytes;
    }
    // The table's place past the kept entries holds nothing.
    std::fill(checked.bytes.begin() + keptAt, checked.bytes.begin() + kTagTableAt + tagCount * kTagEntryBytes, 0);
    const auto count = static_cast<uint32_t>(kept.size());
    for (int i = 0; i < 4; ++i) checked.bytes[kTagCountAt + i] = static_cast<uint8_t>(count >> (24 - 8 * i));
    return checked;
}
