// What an ICC profile must pass before Little CMS reads it: a tag table
// inside the profile, of which only the tags a transform from a picture's
// colours to sRGB reads are kept (multiProcessElement tables are not, so
// Little CMS takes the A2B tables or the colorants and curves), each held
// to small bounds. A transform's cost then follows from the profile's
// size. Bytes in, bytes out: it knows nothing of Little CMS or pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Why an embedded profile is ignored (the picture then converts as
// untagged); kNone when it is used, or there is none.
enum class ProfileProblem : uint8_t {
    kNone,
    kTooLarge,           // its chunks pass kMaxProfileBytes (colour_profile.h)
    kIncomplete,         // its chunks do not make it whole
    kDamaged,            // no header or tag table, a kept tag outside it, or unreadable to
                         // Little CMS
    kGridTooLarge,       // a colour table's grid past kMaxGridPoints or its tag
    kCurveTooLong,       // a curve or table of more than kMaxCurveEntries, or past its
                         // tag
    kChannelsMismatch,   // a colour table of other channels than its colour spaces
                         // have
    kOnlyFloatTables,    // no table but multiProcessElement ones, which are not read
    kOtherColourSpace,   // for other colours than the picture's
    kTransformTooLarge,  // Little CMS wanted more than the transform's cap
    kNoTransform,        // Little CMS made none from it
};

// What a run says of a picture whose profile was ignored for problem,
// "colour profile ignored: " and why; "" for kNone.
const char* ProfileNote(ProfileProblem problem);

// A colour table's grid holds at most this many points: 128 an axis for
// three channels, 38 for four. Cameras' and printers' profiles hold 33^3
// or 17^4; 33^4 points of 8-bit values is about the largest grid a profile
// of 4 MiB can store. The grid must also lie inside its tag: Little CMS
// allocates it before it reads it.
constexpr uint64_t kMaxGridPoints = uint64_t{1} << 21;
// A curve's table takes at most one entry per 16-bit value.
constexpr uint32_t kMaxCurveEntries = 65536;

// The profile as Little CMS is to see it.
struct CheckedProfile {
    ProfileProblem problem = ProfileProblem::kNone;
    std::vector<uint8_t> bytes;       // the kept tags in its table; empty for a problem
    bool droppedFloatTables = false;  // multiProcessElement tables were left out
};

CheckedProfile CheckProfile(const std::vector<uint8_t>& profile);
