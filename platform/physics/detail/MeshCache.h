#pragma once
// Built triangle meshes kept on disk: a track's collision mesh needs a BVH and the internal-edge
// map (against bumps on triangle edges), about 70 ms of work for 50k triangles at every launch.
// Both are written once per version of the mesh's geometry to the user's cache folder
// ($XDG_CACHE_HOME/lapline, else ~/.cache/lapline) and read back at later launches.
//
// A file is found by the key of the mesh (its vertices, indices and margin, with the file format
// and Bullet's version) and used only when all of it holds together: its own header and key, the
// triangle count, a checksum of everything it carries, and a BVH whose every node points inside
// the mesh. Anything else (missing, short, damaged, from another version) is ignored and the
// mesh built afresh, and the new file replaces it (written whole, then renamed into place, so
// two games starting at once never read half a file). Failing to write is not an error: the
// next launch builds again. Any thread; files are never shared between meshes.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

struct btTriangleInfoMap;

namespace lap::physics_detail {

// Meshes smaller than this build faster than a file is read.
inline constexpr int kCachedMeshTriangles = 4000;

// The folder the files go to, or empty when there is no home to put it in.
std::filesystem::path MeshCacheDir();

// The key of a mesh: what its BVH and edge map are built from.
uint64_t MeshKey(std::span<const float> vertices, std::span<const int> indices, float margin);

// A BVH read from a file, living inside the buffer it was read into.
class StoredBvh {
public:
    explicit StoredBvh(void* buffer) : buffer_(buffer) {}  // owns the (btAlignedAlloc) buffer
    ~StoredBvh();
    StoredBvh(const StoredBvh&) = delete;
    StoredBvh& operator=(const StoredBvh&) = delete;
    btQuantizedBvh* tree() const { return tree_; }
    void setTree(btQuantizedBvh* tree) { tree_ = tree; }  // made inside the buffer
    // Bullet reads a stored tree back as the base class, to which the optimized one adds no data
    // (only building code); the mesh shape takes it under the derived type, as Bullet's own loader
    // hands it over.
    btOptimizedBvh* forShape() const { return reinterpret_cast<btOptimizedBvh*>(tree_); }

private:
    void* buffer_;
    btQuantizedBvh* tree_ = nullptr;
};

// Reads the mesh's BVH and fills `edges` (empty on entry) from its file; null when there is no
// usable file (then `edges` is left empty).
std::unique_ptr<StoredBvh> LoadMeshCache(const std::filesystem::path& dir, uint64_t key, int triangles,
                                         btTriangleInfoMap& edges);
// Writes the file for a mesh just built; false (quietly) when it cannot.
bool SaveMeshCache(const std::filesystem::path& dir, uint64_t key, int triangles, const btOptimizedBvh& bvh,
                   const btTriangleInfoMap& edges);

}  // namespace lap::physics_detail
