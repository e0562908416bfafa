// Built track meshes kept on disk: a mesh read back behaves as the one built, and a damaged or
// foreign file is never used but replaced by a good one.
#include "PhysicsFixture.h"

#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/detail/MeshCache.h"
#include "platform/scene/GameObject.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace lap;
using namespace lap::physics_detail;

namespace {

namespace fs = std::filesystem;

// Lies far above what a hit can yield: heights stay within 0.6 m and triangle indices below 9600,
// so a hit gives at most about 600 + 9599 = 10199.
constexpr float kMiss = 1e9f;  // a probe ray that hit nothing

// Rolling ground of 0.5 m squares: 80 x 60 squares, 9600 triangles (enough to be kept on disk).
MeshPtr HillMesh() {
    // Vertices number 81 x 61, one more than the squares each way, and span x -20 to 20 and z -15
    // to 15. The probe rays rely on these limits.
    auto m = std::make_shared<Mesh>("hills");
    const int nx = 80, nz = 60;
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) {
            const float fx = 0.5f * static_cast<float>(x), fz = 0.5f * static_cast<float>(z);
            m->positions.push_back({fx - 20.0f, 0.6f * std::sin(fx * 0.7f) * std::cos(fz * 0.5f), fz - 15.0f});
        }
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            // Vertices lie row by row along x, 81 to a row: the square at x = 1, z = 1 has a = 82,
            // b = 83, c = 163 and d = 164. Both triangles are wound so that their normals point
            // up, towards the rays.
            const auto a = static_cast<uint32_t>(z * (nx + 1) + x), b = a + 1, c = a + static_cast<uint32_t>(nx + 1), d = c + 1;
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    m->RecalculateBounds();
    return m;
}

// Gives each test an empty cache folder by pointing XDG_CACHE_HOME at a temporary directory, and
// restores the variable afterwards. The first probe() in a test therefore finds no file, and later
// ones find what an earlier one left.
class MeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("lapline-meshcache-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A leftover folder with the same name would break the tests that expect exactly one file
        // after the first build.
        fs::remove_all(dir_);
        const char* old = std::getenv("XDG_CACHE_HOME");
        // Copied into a string, because the pointer from getenv may no longer be valid after
        // setenv.
        if (old != nullptr) saved_ = old;
        // Tells a variable that was unset from one set to an empty string; TearDown treats the two
        // differently.
        hadOld_ = old != nullptr;
        ::setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            ::setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        fs::remove_all(dir_);
    }
    fs::path cacheDir() const { return dir_ / "lapline"; }
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        std::error_code ec;
        // With the error code, a folder that does not exist yet gives an empty list instead of an
        // exception.
        for (const auto& e : fs::directory_iterator(cacheDir(), ec)) out.push_back(e.path());
        return out;
    }
    // What rays straight down onto the hills hit, in a world of its own built from the mesh.
    std::vector<float> probe() const {
        Engine engine;
        engine.AddSystem<PhysicsWorld>();
        // Each call makes a new Mesh with equal contents, so a stored file has to be matched by
        // content, not by object.
        engine.activeScene().CreateGameObject("hills")->AddComponent<MeshCollider>()->setSharedMesh(HillMesh());
        engine.Frame(0.02f);
        std::vector<float> heights;
        for (float x = -19.7f; x < 20.0f; x += 1.3f)
            for (float z = -14.6f; z < 15.0f; z += 1.7f) {
                RaycastHit hit;
                // Height in millimetres and triangle index go into one number: 0.25 m on triangle
                // 4000 gives 4250. Rays run from y = 5 to y = -5, well past the hills on both
                // sides.
                heights.push_back(Physics::Raycast({x, 5, z}, {0, -1, 0}, hit, 10.0f) ? hit.point.y * 1000.0f + static_cast<float>(hit.triangleIndex) : kMiss);
            }
        return heights;
    }

    fs::path dir_;
    std::string saved_;
    bool hadOld_ = false;
};

TEST_F(MeshCacheTest, AMeshReadBackBehavesAsTheOneBuilt) {
    const std::vector<float> built = probe();
    ASSERT_EQ(files().size(), 1u) << "the first build leaves its file";
    // The file carries the edge map Bullet makes for the mesh, entry for entry, under its key.
    const MeshPtr mesh = HillMesh();
    std::vector<float> vertices;
    for (const Vector3& p : mesh->positions) vertices.insert(vertices.end(), {p.x, p.y, p.z});
    // Bullet's array and MeshKey take int indices, while the mesh holds unsigned ones.
    std::vector<int> indices(mesh->indices.begin(), mesh->indices.end());
    // Bullet keeps pointers into both vectors, so they must outlive the shape and stay unresized.
    btTriangleIndexVertexArray arrays(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                      static_cast<int>(mesh->positions.size()), vertices.data(), 3 * sizeof(float));
    btBvhTriangleMeshShape shape(&arrays, true, true);
    shape.setMargin(0.01f);
    btTriangleInfoMap made;
    btGenerateInternalEdgeInfo(&shape, &made);
    btTriangleInfoMap stored;
    const uint64_t key = MeshKey(vertices, indices, 0.01f);
    const std::unique_ptr<StoredBvh> bvh = LoadMeshCache(cacheDir(), key, 9600, stored);
    ASSERT_NE(bvh, nullptr);
    // Keeps the comparison below from passing on an empty or nearly empty map.
    ASSERT_GT(made.size(), 9000);
    ASSERT_EQ(stored.size(), made.size());
    for (int i = 0; i < made.size(); ++i) {
        const btTriangleInfo* want = made.getAtIndex(i);
        // Looked up by key, so the two maps need not hold their entries in the same order.
        const btTriangleInfo* got = stored.find(made.getKeyAtIndex(i));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->m_flags, want->m_flags);
        EXPECT_EQ(got->m_edgeV0V1Angle, want->m_edgeV0V1Angle);
        EXPECT_EQ(got->m_edgeV1V2Angle, want->m_edgeV1V2Angle);
        EXPECT_EQ(got->m_edgeV2V0Angle, want->m_edgeV2V0Angle);
    }
    EXPECT_GT(bvh->tree()->getQuantizedNodeArray().size(), 9600) << "a node per triangle and the inner ones";
    const auto stamp = fs::last_write_time(files()[0]);
    const std::vector<float> read = probe();
    EXPECT_EQ(read, built);
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(fs::last_write_time(files()[0]), stamp) << "read back, not built and written again";
    // Two runs of nothing but misses would also compare equal.
    for (float h : built) EXPECT_NE(h, kMiss);
}

TEST_F(MeshCacheTest, ADamagedOrForeignFileIsNeverUsedAndIsReplaced) {
    const std::vector<float> built = probe();
    ASSERT_EQ(files().size(), 1u);
    const fs::path file = files()[0];
    // Every case damages its own copy of these bytes, so damage does not add up from case to case.
    std::vector<char> good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 1000u);
    struct Case {
        const char* name;
        std::vector<char> (*damage)(std::vector<char>);
    };
    // The flipped bits and the garbage leave the length unchanged, so a size check alone cannot
    // refuse them.
    const Case cases[] = {
        {"empty", [](std::vector<char>) { return std::vector<char>(); }},
        {"cut in the header", [](std::vector<char> b) { b.erase(b.begin() + 20, b.end()); return b; }},
        {"cut in the tree", [](std::vector<char> b) { b.erase(b.begin() + static_cast<std::ptrdiff_t>(b.size() / 3), b.end()); return b; }},
        {"cut in the edges", [](std::vector<char> b) { b.erase(b.end() - 7, b.end()); return b; }},
        {"longer than it says", [](std::vector<char> b) { b.insert(b.end(), 16, 'x'); return b; }},
        {"another format", [](std::vector<char> b) { b[8] ^= 0x40; return b; }},
        {"another mesh's key", [](std::vector<char> b) { b[17] ^= 0x01; return b; }},
        {"a byte of the tree flipped", [](std::vector<char> b) { b[b.size() / 4] ^= 0x10; return b; }},
        {"a byte of the edges flipped", [](std::vector<char> b) { b[b.size() - 3] ^= 0x08; return b; }},
        {"garbage", [](std::vector<char> b) { for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131); return b; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope closes the stream, so the damaged bytes are on file before the load
            // below.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const std::vector<char> bad = c.damage(good);
            out.write(bad.data(), static_cast<std::streamsize>(bad.size()));
        }
        btTriangleInfoMap edges;
        // Skips a five-character prefix and reads the rest as hexadecimal. Taken from the name,
        // the key stays right even when the case alters the bytes inside.
        const uint64_t key = [&] {
            // The key is in the file's name.
            return std::stoull(file.stem().string().substr(5), nullptr, 16);
        }();
        EXPECT_EQ(LoadMeshCache(cacheDir(), key, 9600, edges), nullptr);
        EXPECT_EQ(edges.size(), 0) << "nothing taken from a file that was refused";
        EXPECT_EQ(probe(), built) << "built afresh";
        btTriangleInfoMap again;
        EXPECT_NE(LoadMeshCache(cacheDir(), key, 9600, again), nullptr) << "and a good file written in its place";
        EXPECT_GT(again.size(), 0);
    }
}

TEST_F(MeshCacheTest, WithoutAPlaceToWriteTheMeshIsStillBuilt) {
    // SetUp only chooses the path, so the parent must be made before a file can go in it.
    fs::create_directories(dir_);
    // A plain file under that name stops the folder from being created even for a user whom
    // permissions would not stop.
    std::ofstream(dir_ / "lapline") << "a file where the folder should be";
    const std::vector<float> built = probe();
    for (float h : built) EXPECT_NE(h, kMiss);
    // The blocking file must survive too: it is not deleted to make room.
    EXPECT_TRUE(fs::is_regular_file(dir_ / "lapline"));
}

}  // namespace
