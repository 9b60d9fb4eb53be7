#include "platform/imaging_libjpeg/colour_profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include <lcms2.h>

#include "platform/imaging_libjpeg/lcms_context.h"
#include "platform/memory_budget.h"
#include "platform/text.h"

namespace {

// An APP2 marker of a profile starts "ICC_PROFILE", a zero, the chunk's
// number and the count of chunks (ICC.1, annex B.4).
constexpr uint8_t kChunkSignature[] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr size_t kChunkHeaderBytes = sizeof kChunkSignature + 2;

// What a profile takes while its picture decodes: its chunks, the profile
// made of them, the copy with the tags Little CMS is to see and the copy
// the thread keeps beside its transform, four copies; and what Little CMS
// may allocate, at least: its own copy and its reading of the tables
// (measured at 1.2 times the stored size for a CMYK profile of 3 MB),
// counted as three copies, and the tables a transform precalculates (0.5 MB
// for a CMYK profile's grid of 17^4 points of three 16-bit values), counted
// as 1 MiB. Sound profiles with large grids take more (a CMYK lut16 of 21^4
// points, 1.17 MB, and an RGB lutAToB of 65^3 16-bit points, 1.65 MB, take
// 6 to 9 MB): the cap is a share of the budget, so that a larger budget
// lets them through.
constexpr size_t kDecoderCopies = 4;
constexpr size_t kLittleCmsCopies = 3;
constexpr size_t kTransformBytes = size_t{1} << 20;
constexpr size_t kBudgetShareOfTransform = 16;

// Per way of storing: how Little CMS reads the pixels (it makes no
// transform from a profile of another colour space than the format's), and
// whether the fourth byte held ink and must be made opaque afterwards.
struct StoredFormat {
    StoredColours stored;
    cmsColorSpaceSignature space;  // of the profiles that describe it
    cmsUInt32Number format;
    bool inkInFourthByte;
};
constexpr StoredFormat kStoredFormats[] = {
    {StoredColours::kGrey, cmsSigGrayData, COLORSPACE_SH(PT_GRAY) | EXTRA_SH(3) | CHANNELS_SH(1) | BYTES_SH(1), false},
    {StoredColours::kRgb, cmsSigRgbData, TYPE_BGRA_8, false},
    {StoredColours::kCmyk, cmsSigCmykData, TYPE_CMYK_8, true},
    {StoredColours::kInvertedCmyk, cmsSigCmykData, TYPE_CMYK_8_REV, true},
};
static_assert(std::size(kStoredFormats) == 4, "a row for every way of storing");

const StoredFormat& FormatOf(StoredColours stored) {
    return *std::find_if(std::begin(kStoredFormats), std::end(kStoredFormats),
                         [stored](const StoredFormat& format) { return format.stored == stored; });
}

// --- Which profiles are sRGB ---
//
// Within these of Little CMS's built-in sRGB, a profile's colorants and
// media white point (XYZ relative to D50, each component) and its curves
// (linear light at every 8-bit value) count as sRGB's. Published sRGB
// profiles differ from the built-in by under 0.0003 in XYZ and 0.00002 on
// their curves (fixed-point rounding, sampled curves); Display P3's
// colorants are 0.09 away, a curve of gamma 2.2 is 0.0085 away.
constexpr double kXyzTolerance = 0.002;
constexpr double kCurveTolerance = 0.002;

constexpr cmsTagSignature kColorantTags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
constexpr cmsTagSignature kCurveTags[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
// Tables that Little CMS takes, for the relative colorimetric intent, in
// place of the colorants and curves (CheckProfile leaves the floating-point
// ones out).
constexpr cmsTagSignature kTableTags[] = {cmsSigAToB1Tag, cmsSigAToB0Tag};
// sRGB's media white point, as ICC v4 has a display profile store it (D50,
// the built-in's, and what most v2 writers store too) and as ICC v2 had it
// (the display's own white, D65: the v2 profiles of HP and Artifex).
constexpr cmsCIEXYZ kSrgbWhitePoints[] = {{0.9642, 1.0, 0.8249}, {0.9505, 1.0, 1.0891}};

bool NamesSrgb(cmsHPROFILE profile) {
    char description[256] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", description, sizeof description);
    return std::strstr(description, "sRGB IEC61966-2.1") != nullptr;
}

bool CloseXyz(const cmsCIEXYZ& a, const cmsCIEXYZ& b) {
    return std::fabs(a.X - b.X) <= kXyzTolerance && std::fabs(a.Y - b.Y) <= kXyzTolerance &&
           std::fabs(a.Z - b.Z) <= kXyzTolerance;
}

bool SameColorant(cmsHPROFILE profile, cmsHPROFILE srgb, cmsTagSignature tag) {
    const auto* a = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag));
    const auto* b = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb, tag));
    return a != nullptr && b != nullptr && CloseXyz(*a, *b);
}

bool HasSrgbWhitePoint(cmsHPROFILE profile) {
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
    return white != nullptr && std::any_of(std::begin(kSrgbWhitePoints), std::end(kSrgbWhitePoints),
                                           [white](const cmsCIEXYZ& srgbWhite) { return CloseXyz(*white, srgbWhite); });
}

bool SameCurve(cmsHPROFILE profile, cmsHPROFILE srgb, cmsTagSignature tag) {
    const auto* a = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag));
    const auto* b = static_cast<const cmsToneCurve*>(cmsReadTag(srgb, tag));
    if (a == nullptr || b == nullptr) return false;
    for (int value = 0; value <= 255; ++value) {
        const cmsFloat32Number x = static_cast<cmsFloat32Number>(value) / 255.0f;
        if (std::fabs(cmsEvalToneCurveFloat(a, x) - cmsEvalToneCurveFloat(b, x)) > kCurveTolerance) return false;
    }
    return true;
}

bool MatchesSrgb(cmsHPROFILE profile, cmsHPROFILE srgb) {
    const auto present = [profile](cmsTagSignature tag) { return cmsIsTag(profile, tag) != 0; };
    const auto sameColorant = [&](cmsTagSignature tag) { return SameColorant(profile, srgb, tag); };
    const auto sameCurve = [&](cmsTagSignature tag) { return SameCurve(profile, srgb, tag); };
    return std::none_of(std::begin(kTableTags), std::end(kTableTags), present) &&
           std::all_of(std::begin(kColorantTags), std::end(kColorantTags), sameColorant) &&
           HasSrgbWhitePoint(profile) && std::all_of(std::begin(kCurveTags), std::end(kCurveTags), sameCurve);
}

bool IsSrgb(cmsHPROFILE profile, cmsHPROFILE srgb) {
    return cmsGetColorSpace(profile) == cmsSigRgbData && (NamesSrgb(profile) || MatchesSrgb(profile, srgb));
}

// --- The transforms a thread keeps ---

// A transform and what became of its profile.
struct MadeTransform {
    cmsHTRANSFORM transform = nullptr;  // null: the picture stays as stored
    ProfileProblem problem = ProfileProblem::kNone;
};

// Why Little CMS made no transform from a profile that passed the checks.
ProfileProblem TransformProblem(cmsHPROFILE profile, const StoredFormat& format, bool droppedFloatTables) {
    if (profile == nullptr) return ProfileProblem::kDamaged;
    if (cmsGetColorSpace(profile) != format.space) return ProfileProblem::kOtherColourSpace;
    return droppedFloatTables ? ProfileProblem::kOnlyFloatTables : ProfileProblem::kNoTransform;
}

// Everything Little CMS allocates here and for the transform's life counts
// against account; a refusal anywhere discards what was made.
MadeTransform MakeCountedTransform(const CheckedProfile& checked, const StoredFormat& format, LcmsAccount* account) {
    const cmsContext context = CountedContext();
    OpenLcmsAccount(account);
    cmsHPROFILE profile = cmsOpenProfileFromMemTHR(context, checked.bytes.data(),
                                                   static_cast<cmsUInt32Number>(checked.bytes.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
    MadeTransform made;
    const bool readable = profile != nullptr && srgb != nullptr && cmsGetColorSpace(profile) == format.space;
    if (readable && !IsSrgb(profile, srgb)) {
        made.transform = cmsCreateTransformTHR(context, profile, format.format, srgb, TYPE_BGRA_8,
                                               INTENT_RELATIVE_COLORIMETRIC, 0);
        if (made.transform == nullptr) made.problem = TransformProblem(profile, format, checked.droppedFloatTables);
    } else if (!readable) {
        made.problem = TransformProblem(profile, format, checked.droppedFloatTables);
    }
    if (srgb != nullptr) cmsCloseProfile(srgb);
    if (profile != nullptr) cmsCloseProfile(profile);
    CloseLcmsAccount();
    if (account->refused) {
        if (made.transform != nullptr) cmsDeleteTransform(made.transform);
        made.transform = nullptr;
        made.problem = ProfileProblem::kTransformTooLarge;
        FreeLcmsAccount(account);
    }
    return made;
}

MadeTransform MakeTransform(const std::vector<uint8_t>& bytes, const StoredFormat& format, LcmsAccount* account) {
    const CheckedProfile checked = CheckProfile(bytes);
    if (checked.problem != ProfileProblem::kNone) {
        MadeTransform refused;
        refused.problem = checked.problem;
        return refused;
    }
    return MakeCountedTransform(checked, format, account);
}

// Photos of one camera or phone share a profile, and a transform takes
// longer to make than a small picture to convert: each thread keeps its
// last few, with the verdicts "nothing to convert" and "ignored" among
// them, keyed by the profile's bytes and the way the pixels are stored.
// What they hold (profiles and transforms) stays within kMaxKeptBytes once
// the picture is converted: this is part of what a job holds beside the
// budget (kJobFixedBytes), and a larger transform is made again for each of
// its pictures, within their decode's reservation.
constexpr size_t kMaxKeptTransforms = 4;
constexpr size_t kMaxKeptBytes = size_t{2} << 20;

struct KeptTransform {
    std::vector<uint8_t> profile;
    StoredColours stored = StoredColours::kRgb;
    MadeTransform made;
    // What the transform holds; on the heap, where its blocks find it.
    std::unique_ptr<LcmsAccount> account;
};

void DeleteTransform(KeptTransform* kept) {
    if (kept->made.transform != nullptr) cmsDeleteTransform(kept->made.transform);
    kept->made.transform = nullptr;
    FreeLcmsAccount(kept->account.get());
}

size_t KeptBytes(const KeptTransform& kept) { return kept.profile.size() + kept.account->liveBytes; }

// The latest used first. A thread's transforms live as long as the thread.
struct KeptTransforms {
    std::vector<KeptTransform> entries;
    ~KeptTransforms() {
        for (KeptTransform& kept : entries) DeleteTransform(&kept);
    }
};

thread_local KeptTransforms keptTransforms;

// Drops the oldest entries past the count or the bytes kept, the newest
// too when it alone passes them.
void TrimKeptTransforms(std::vector<KeptTransform>* entries) {
    size_t keep = 0;
    size_t bytes = 0;
    while (keep < entries->size() && keep < kMaxKeptTransforms &&
           bytes + KeptBytes((*entries)[keep]) <= kMaxKeptBytes) {
        bytes += KeptBytes((*entries)[keep]);
        ++keep;
    }
    for (size_t i = keep; i < entries->size(); ++i) DeleteTransform(&(*entries)[i]);
    entries->resize(keep);
}

std::vector<KeptTransform>::iterator FindKept(const std::vector<uint8_t>& profile, StoredColours stored) {
    std::vector<KeptTransform>& entries = keptTransforms.entries;
    return std::find_if(entries.begin(), entries.end(), [&](const KeptTransform& kept) {
        return kept.stored == stored && kept.profile == profile;
    });
}

// The transform for profile, the thread's newest until TrimKeptTransforms
// runs after its use.
const MadeTransform& TransformFor(const std::vector<uint8_t>& profile, const StoredFormat& format) {
    std::vector<KeptTransform>& entries = keptTransforms.entries;
    const auto found = FindKept(profile, format.stored);
    if (found != entries.end()) {
        std::rotate(entries.begin(), found, found + 1);
        return entries.front().made;
    }
    KeptTransform kept;
    kept.profile = profile;
    kept.stored = format.stored;
    kept.account = std::make_unique<LcmsAccount>();
    kept.account->capBytes = TransformCapBytes(profile.size(), MemoryBudget());
    kept.made = MakeTransform(profile, format, kept.account.get());
    entries.insert(entries.begin(), std::move(kept));
    return entries.front().made;
}

}  // namespace

void AddProfileChunk(ProfileChunks* chunks, const uint8_t* data, size_t size) {
    if (size < kChunkHeaderBytes || std::memcmp(data, kChunkSignature, sizeof kChunkSignature) != 0) return;
    const size_t payload = size - kChunkHeaderBytes;
    if (chunks->tooLarge || chunks->totalBytes + payload > kMaxProfileBytes) {
        chunks->tooLarge = true;
        return;
    }
    ProfileChunk chunk;
    chunk.number = data[sizeof kChunkSignature];
    chunk.count = data[sizeof kChunkSignature + 1];
    chunk.offset = chunks->bytes.size();
    chunk.size = payload;
    chunks->chunks.push_back(chunk);
    chunks->totalBytes += payload;
    if (chunks->keepBytes) chunks->bytes.insert(chunks->bytes.end(), data + kChunkHeaderBytes, data + size);
}

std::vector<uint8_t> AssembleProfile(const ProfileChunks& chunks, ProfileProblem* problem) {
    *problem = chunks.tooLarge ? ProfileProblem::kTooLarge : ProfileProblem::kNone;
    // Measured only, their bytes are not there to assemble.
    if (chunks.tooLarge || chunks.chunks.empty() || chunks.bytes.size() != chunks.totalBytes) return {};
    *problem = ProfileProblem::kIncomplete;
    // Each number from 1 to the count exactly once, every chunk giving the same count.
    const size_t count = chunks.chunks.front().count;
    std::vector<const ProfileChunk*> byNumber(count + 1, nullptr);
    for (const ProfileChunk& chunk : chunks.chunks) {
        if (chunk.count != count || chunk.number == 0 || chunk.number > count || byNumber[chunk.number] != nullptr) {
            return {};
        }
        byNumber[chunk.number] = &chunk;
    }
    if (chunks.chunks.size() != count) return {};
    *problem = ProfileProblem::kNone;
    std::vector<uint8_t> profile;
    profile.reserve(chunks.bytes.size());
    for (size_t number = 1; number <= count; ++number) {
        const auto start = chunks.bytes.begin() + static_cast<std::ptrdiff_t>(byNumber[number]->offset);
        profile.insert(profile.end(), start, start + static_cast<std::ptrdiff_t>(byNumber[number]->size));
    }
    return profile;
}

size_t TransformCapBytes(size_t profileBytes, size_t budgetBytes) {
    const size_t least = kLittleCmsCopies * profileBytes + kTransformBytes;
    return std::max(least, std::min(budgetBytes / kBudgetShareOfTransform, kMaxTransformBytes));
}

size_t ProfileWorkingBytes(size_t profileBytes, size_t budgetBytes) {
    return profileBytes == 0 ? 0 : kDecoderCopies * profileBytes + TransformCapBytes(profileBytes, budgetBytes);
}

bool KeepsTransformFor(const std::vector<uint8_t>& profile, StoredColours stored) {
    return !profile.empty() && FindKept(profile, stored) != keptTransforms.entries.end();
}

ColourConversion ConvertToSrgb(const std::vector<uint8_t>& profile, StoredColours stored, PixelImage* pixels) {
    ColourConversion conversion;
    const size_t pixelCount = pixels->bgra.size() / 4;
    if (profile.empty() || pixelCount == 0) return conversion;
    const StoredFormat& format = FormatOf(stored);
    const MadeTransform& made = TransformFor(profile, format);
    conversion.problem = made.problem;
    if (made.transform != nullptr) {
        // In place: each pixel is read before it is written, and both formats
        // take 4 bytes. A picture holds at most kMaxPicturePixels, within 32 bits.
        cmsDoTransform(made.transform, pixels->bgra.data(), pixels->bgra.data(),
                       static_cast<cmsUInt32Number>(pixelCount));
        if (format.inkInFourthByte) {
            for (size_t i = 3; i < pixels->bgra.size(); i += 4) pixels->bgra[i] = 255;
        }
        conversion.converted = true;
    }
    TrimKeptTransforms(&keptTransforms.entries);  // made may go with it
    return conversion;
}

bool DescribeConvertibleProfile(const std::vector<uint8_t>& profile, StoredColours stored, char* description,
                                size_t size) {
    if (profile.empty() || size == 0) return false;
    const bool convertible = TransformFor(profile, FormatOf(stored)).transform != nullptr;
    TrimKeptTransforms(&keptTransforms.entries);
    if (!convertible) return false;
    // The checks keep no description: it is read from the profile itself,
    // whose tag table they found sound, under the transform's cap.
    LcmsAccount account;
    account.capBytes = TransformCapBytes(profile.size(), MemoryBudget());
    OpenLcmsAccount(&account);
    cmsHPROFILE opened =
        cmsOpenProfileFromMemTHR(CountedContext(), profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    char text[256] = {};
    if (opened != nullptr) {
        cmsGetProfileInfoASCII(opened, cmsInfoDescription, "en", "US", text, sizeof text);
        cmsCloseProfile(opened);
    }
    CloseLcmsAccount();
    FreeLcmsAccount(&account);
    CopyText(description, size, text[0] != '\0' && !account.refused ? text : "no description");
    return true;
}
