/*
 * Stores a mesh's serialized BVH and edge angles in one file named after the mesh's key, and
 * restores them from it. MeshKey hashes the geometry into that key; SaveMeshCache writes it into
 * the header too, and LoadMeshCache compares it again. Loading checks the header, the length, the
 * checksum, the edge entries and the tree's nodes before the caller's edge map is touched. Both
 * directions share the header layout, the padding up to kBvhOffset, the entry layout and the
 * checksum seed, so a change to one side needs the same change on the other and a new kFormat. The
 * restored tree lives in the buffer StoredBvh owns, and is valid only as long as that object.
 */
#include "platform/physics/detail/MeshCache.h"

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <LinearMath/btScalar.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace lap::physics_detail {

namespace {

constexpr char kMagic[8] = {'L', 'A', 'P', 'M', 'E', 'S', 'H', '\0'};
constexpr uint32_t kFormat = 1;
// Limits what a header can make the loader allocate, 268,435,456 bytes, and keeps the later cast
// of the size to unsigned from cutting it short.
constexpr uint64_t kMaxBvhBytes = uint64_t{256} << 20;

// What a file starts with; the BVH follows at kBvhOffset, then the edge entries.
struct Header {
    // The fields go to disk as raw memory in the machine's own byte order, so moving or resizing
    // one changes the file format.
    char magic[8];
    uint32_t format;
    uint32_t triangles;
    uint64_t key;
    uint64_t bvhBytes;
    uint64_t edgeCount;
    uint64_t checksum;  // of the BVH bytes and the edge entries
};
// The header takes 8 + 4 + 4 + 4 * 8 = 48 bytes; the remaining 16 are written as zeros.
constexpr size_t kBvhOffset = 64;
static_assert(sizeof(Header) <= kBvhOffset);

// Three plain 4-byte kinds of field add up to 20 bytes without padding, so the raw bytes can be
// hashed and written directly.
struct EdgeEntry {
    int32_t key;
    int32_t flags;
    float angles[3];
};

// Folds bytes into a running hash, eight at a time and then singly, and returns the state so that
// calls can be chained. The result depends on how the data is split: 12 bytes in one call make one
// word and four single bytes, while two calls of 6 make twelve single bytes. Writer and reader
// must therefore pass the same pieces in the same order.
uint64_t mix(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x100000001B3ull;
        // Multiplication carries differences towards the high bits only; the shift brings them
        // back down to the low ones.
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    while (n-- > 0) h = (h ^ *p++) * 0x100000001B3ull;
    return h;
}

std::filesystem::path fileFor(const std::filesystem::path& dir, uint64_t key) {
    char name[40];
    std::snprintf(name, sizeof name, "mesh-%016llx.bin", static_cast<unsigned long long>(key));
    return dir / name;
}

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f != nullptr) std::fclose(f);
    }
};

// Every node of the tree lies inside it and names a triangle of the mesh.
bool wellFormed(btQuantizedBvh& bvh, int triangles) {
    if (!bvh.isQuantized()) return false;
    const QuantizedNodeArray& nodes = bvh.getQuantizedNodeArray();
    const int n = nodes.size();
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i) {
        const btQuantizedBvhNode& node = nodes[i];
        if (node.isLeafNode()) {
            // A leaf's triangle index is later used to look up mesh data, so it has to be below
            // the mesh's triangle count.
            if (node.getPartId() != 0 || node.getTriangleIndex() < 0 || node.getTriangleIndex() >= triangles) return false;
        } else {
            const int escape = node.getEscapeIndex();
            // The escape index is the number of nodes to skip when a subtree's box is missed.
            // Below 1 the walk would not advance, and above n - i it would leave the array: with n
            // = 10 and i = 7, the values 1 to 3 pass.
            if (escape < 1 || escape > n - i) return false;
        }
    }
    const BvhSubtreeInfoArray& subtrees = bvh.getSubtreeInfoArray();
    for (int i = 0; i < subtrees.size(); ++i) {
        const btBvhSubtreeInfo& s = subtrees[i];
        if (s.m_rootNodeIndex < 0 || s.m_subtreeSize < 0 || s.m_rootNodeIndex + s.m_subtreeSize > n) return false;
    }
    return true;
}

}  // namespace

StoredBvh::~StoredBvh() {
    // The destructor has to run before the free below, because the tree object itself sits in that
    // memory too.
    if (tree_ != nullptr) tree_->~btQuantizedBvh();  // built in place: its arrays point into the buffer
    if (buffer_ != nullptr) btAlignedFree(buffer_);
}

std::filesystem::path MeshCacheDir() {
    // An unset, empty or relative value falls through to HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "lapline";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / ".cache" / "lapline";
    // Loading and saving both take an empty path as "no cache" and return at once.
    return {};
}

uint64_t MeshKey(std::span<const float> vertices, std::span<const int> indices, float margin) {
    uint64_t h = 0xCBF29CE484222325ull;
    // With these hashed in, a new format, Bullet version or scalar size leads to another file
    // name, and old files are simply not found.
    const uint64_t version[3] = {kFormat, static_cast<uint64_t>(BT_BULLET_VERSION), sizeof(btScalar)};
    h = mix(h, version, sizeof version);
    h = mix(h, &margin, sizeof margin);
    const uint64_t sizes[2] = {vertices.size(), indices.size()};
    h = mix(h, sizes, sizeof sizes);
    h = mix(h, vertices.data(), vertices.size_bytes());
    return mix(h, indices.data(), indices.size_bytes());
}

std::unique_ptr<StoredBvh> LoadMeshCache(const std::filesystem::path& dir, uint64_t key, int triangles,
                                         btTriangleInfoMap& edges) {
    if (dir.empty() || triangles <= 0) return nullptr;
    File file{std::fopen(fileFor(dir, key).c_str(), "rb")};
    if (file.f == nullptr) return nullptr;
    Header h{};
    if (std::fread(&h, sizeof h, 1, file.f) != 1) return nullptr;
    // The sizes are checked before anything is allocated from them. The edge map holds at most one
    // entry per triangle, which bounds edgeCount.
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormat || h.key != key ||
        h.triangles != static_cast<uint32_t>(triangles) || h.bvhBytes == 0 || h.bvhBytes > kMaxBvhBytes ||
        h.edgeCount > static_cast<uint64_t>(triangles))
        return nullptr;
    if (std::fseek(file.f, static_cast<long>(kBvhOffset), SEEK_SET) != 0) return nullptr;
    void* buffer = btAlignedAlloc(static_cast<size_t>(h.bvhBytes), 16);
    // Ownership passes on before the read, so any return below frees the buffer, with or without a
    // tree in it.
    auto stored = std::make_unique<StoredBvh>(buffer);
    if (buffer == nullptr || std::fread(buffer, static_cast<size_t>(h.bvhBytes), 1, file.f) != 1) return nullptr;
    std::vector<EdgeEntry> entries(static_cast<size_t>(h.edgeCount));
    if (!entries.empty() && std::fread(entries.data(), sizeof(EdgeEntry), entries.size(), file.f) != entries.size()) return nullptr;
    if (std::fgetc(file.f) != EOF) return nullptr;  // longer than it says
    // The sum has to be taken before the tree is deserialized, since that step rewrites the start
    // of the buffer in place.
    uint64_t sum = mix(0x84222325CBF29CE4ull, buffer, static_cast<size_t>(h.bvhBytes));
    sum = mix(sum, entries.data(), entries.size() * sizeof(EdgeEntry));
    if (sum != h.checksum) return nullptr;
    for (const EdgeEntry& e : entries)
        if (e.key < 0 || e.key >= triangles || !std::isfinite(e.angles[0]) || !std::isfinite(e.angles[1]) ||
            !std::isfinite(e.angles[2]))
            return nullptr;
    btQuantizedBvh* tree = btQuantizedBvh::deSerializeInPlace(buffer, static_cast<unsigned>(h.bvhBytes), false);
    if (tree == nullptr) return nullptr;
    // Handed over before the node check, so that a rejected tree is still destroyed ahead of its
    // buffer.
    stored->setTree(tree);
    if (!wellFormed(*tree, triangles)) return nullptr;
    // Filling the map after the last check is what leaves it empty on the failing paths.
    for (const EdgeEntry& e : entries) {
        btTriangleInfo info;
        info.m_flags = e.flags;
        info.m_edgeV0V1Angle = e.angles[0];
        info.m_edgeV1V2Angle = e.angles[1];
        info.m_edgeV2V0Angle = e.angles[2];
        edges.insert(btHashInt(e.key), info);
    }
    return stored;
}

bool SaveMeshCache(const std::filesystem::path& dir, uint64_t key, int triangles, const btOptimizedBvh& bvh,
                   const btTriangleInfoMap& edges) {
    if (dir.empty() || triangles <= 0) return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
    const unsigned bytes = bvh.calculateSerializeBufferSize();
    void* buffer = btAlignedAlloc(bytes, 16);
    if (buffer == nullptr) return false;
    std::vector<unsigned char> bvhBytes;
    // The bytes are copied out so that the aligned buffer can be freed right away; an empty vector
    // then means serializing failed.
    if (bvh.serializeInPlace(buffer, bytes, false)) bvhBytes.assign(static_cast<unsigned char*>(buffer), static_cast<unsigned char*>(buffer) + bytes);
    btAlignedFree(buffer);
    if (bvhBytes.empty()) return false;
    std::vector<EdgeEntry> entries;
    entries.reserve(static_cast<size_t>(edges.size()));
    for (int i = 0; i < edges.size(); ++i) {
        const btTriangleInfo* info = edges.getAtIndex(i);
        if (info == nullptr) continue;
        entries.push_back({edges.getKeyAtIndex(i).getUid1(), info->m_flags,
                           {info->m_edgeV0V1Angle, info->m_edgeV1V2Angle, info->m_edgeV2V0Angle}});
    }
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.format = kFormat;
    h.triangles = static_cast<uint32_t>(triangles);
    h.key = key;
    h.bvhBytes = bvhBytes.size();
    h.edgeCount = entries.size();
    h.checksum = mix(mix(0x84222325CBF29CE4ull, bvhBytes.data(), bvhBytes.size()), entries.data(), entries.size() * sizeof(EdgeEntry));
    // Written whole under a name of its own, then renamed over the real one.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path final = fileFor(dir, key);
    // The process id keeps two running games apart and the counter keeps threads of one game
    // apart. The temporary file sits beside the final one, so the rename stays within one file
    // system.
    const std::filesystem::path temp = final.string() + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
    bool ok = false;
    {
        // The enclosing block closes the file before it is renamed or removed.
        File file{std::fopen(temp.c_str(), "wb")};
        if (file.f != nullptr) {
            unsigned char head[kBvhOffset] = {};
            std::memcpy(head, &h, sizeof h);
            ok = std::fwrite(head, sizeof head, 1, file.f) == 1 && std::fwrite(bvhBytes.data(), bvhBytes.size(), 1, file.f) == 1 &&
                 (entries.empty() || std::fwrite(entries.data(), sizeof(EdgeEntry), entries.size(), file.f) == entries.size());
            // Writes are buffered, so a full disk may show up only at the flush. The flush stands
            // first in the expression to run even after a failed write.
            ok = std::fflush(file.f) == 0 && ok;
        }
    }
    if (ok) std::filesystem::rename(temp, final, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace lap::physics_detail
