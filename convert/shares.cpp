/*
 * Turns a relative path into a share number without stored state: ShareOf joins folder and name,
 * and ShareOfPath normalises, hashes and reduces the result.
 */
#include "convert/shares.h"

#include <cstdint>
#include <string>

#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t HashBytes(uint64_t hash, const std::string& bytes) {
    for (const char c : bytes) {
        // Without the cast, bytes from 0x80 up would sign-extend where char is signed, changing
        // the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

}  // namespace

int ShareOf(const char* relativeFolder, const char* fileName, int count) {
    std::string native = relativeFolder;
    // A file in the root gets no leading separator, so it hashes like its bare name.
    if (!native.empty()) native += kPathSeparator;
    native += fileName;
    return ShareOfPath(native.c_str(), count);
}

int ShareOfPath(const char* relativePath, int count) {
    // A name that is no text of the encoding is hashed by its bytes.
    std::string path;
    ToPortablePathText(relativePath, &path);
    const uint64_t hash = HashBytes(kFnvOffset, path);
    // A count below 1 acts as 1; hash 10 with count 4 gives 2 + 1 = 3.
    return static_cast<int>(hash % static_cast<uint64_t>(count > 0 ? count : 1)) + 1;
}
