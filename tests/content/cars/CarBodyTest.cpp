// Procedural car bodies: every preset builds sound meshes within budget, faces point outward,
// lights face their way, wheels sit where the numbers say; the JSON reader refuses bad fields.
#include "content/cars/CarBody.h"
#include "content/textures/ContentNoise.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace lap;
using namespace lap::content;

namespace {

// The list the preset tests loop over; a new body type is covered by them only once it is added
// here.
constexpr CarBodyType kTypes[] = {CarBodyType::Hatch, CarBodyType::Coupe, CarBodyType::Sedan, CarBodyType::Muscle,
                                  CarBodyType::Super, CarBodyType::Pickup, CarBodyType::Rally, CarBodyType::Formula};

size_t Tris(const MeshPtr& m) { return m ? m->triangleCount() : 0; }

// Share of triangles whose front face (clockwise winding) points away from the car's long axis.
float OutwardShare(const Mesh& m, float axisY) {
    size_t out = 0, total = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        const Vector3 n = Vector3::Cross(b - a, c - a);
        // The cross product's length is twice the triangle's area, so slivers below about 5e-7 in
        // area are left out of both counts; their direction would be mostly rounding error.
        if (n.sqrMagnitude() < 1e-12f) continue;
        const Vector3 centre = (a + b + c) / 3.0f;
        const Vector3 away{centre.x, centre.y - axisY, 0.0f};
        ++total;
        // away has no z part, so it cannot judge panels at the nose and tail. Those whose normal
        // lies within about 26 degrees of the z axis (cosine 0.9) count as outward whichever end
        // they face.
        if (Vector3::Dot(n, away) > 0.0f || std::fabs(n.z) > 0.9f * n.magnitude()) ++out;
    }
    // A mesh with nothing to count gives 0, which fails the callers' lower limits instead of
    // dividing by zero.
    return total ? static_cast<float>(out) / static_cast<float>(total) : 0.0f;
}

// Chains one hash through positions, indices and colours by passing each result on as the next
// start value. It works on raw bytes, so the smallest change in a float counts; normals and UVs
// are not part of it.
uint64_t MeshHash(const Mesh& m) {
    uint64_t h = Fnv1a(m.positions.data(), m.positions.size() * sizeof(Vector3));
    h = Fnv1a(m.indices.data(), m.indices.size() * sizeof(uint32_t), h);
    return Fnv1a(m.colors.data(), m.colors.size() * sizeof(uint32_t), h);
}

TEST(CarBody, EveryPresetIsSoundAndWithinBudget) {
    for (CarBodyType type : kTypes) {
        SCOPED_TRACE(CarBodyTypeName(type));
        const CarBodyDesc d = CarBodyPreset(type);
        const CarBodyMeshes m = BuildCarBody(d);
        // Glass is left out because the formula car's is empty; it has its own check below.
        for (const MeshPtr& part : {m.body, m.trim, m.wheel, m.headLights, m.brakeLights, m.reverseLights}) {
            ASSERT_TRUE(part);
            EXPECT_TRUE(part->IsValid()) << part->name;
            EXPECT_GT(part->triangleCount(), 0u) << part->name;
        }
        ASSERT_TRUE(m.glass);
        EXPECT_EQ(m.glass->triangleCount() == 0, type == CarBodyType::Formula) << "only the formula car has no glass";
        const size_t bodyTris = Tris(m.body) + Tris(m.trim) + Tris(m.glass) + Tris(m.headLights) + Tris(m.brakeLights) +
                                Tris(m.reverseLights);
        EXPECT_LE(bodyTris, 1200u);
        EXPECT_LE(Tris(m.wheel), 250u);
        // Body UVs stay in the skin texture.
        for (const Vector2& uv : m.body->uvs) {
            EXPECT_GE(uv.x, -1e-4f);
            EXPECT_LE(uv.x, 1.0f + 1e-4f);
            EXPECT_GE(uv.y, -1e-4f);
            EXPECT_LE(uv.y, 1.0f + 1e-4f);
        }
        // Overall size follows the numbers.
        EXPECT_NEAR(m.size.z, d.length, 0.15f);
        EXPECT_LE(m.size.x, d.width + 0.35f);  // mirrors and flares stick out a little
        EXPECT_NEAR(m.body->bounds().max().y, d.height, 0.3f);
    }
}

TEST(CarBody, PanelsFaceOutward) {
    for (CarBodyType type : kTypes) {
        SCOPED_TRACE(CarBodyTypeName(type));
        const CarBodyDesc d = CarBodyPreset(type);
        const CarBodyMeshes m = BuildCarBody(d);
        // A height 30 % of the way from the underside to the roof: with rideHeight 0.2 and height
        // 1.4 it is 0.2 + 0.5 * 1.2 * 0.6 = 0.56. Panels above it should face up or out, those
        // below it down or out.
        const float axis = d.rideHeight + 0.5f * (d.height - d.rideHeight) * 0.6f;
        EXPECT_GT(OutwardShare(*m.body, axis), 0.9f);
        if (m.glass->triangleCount() > 0) {
            EXPECT_GT(OutwardShare(*m.glass, axis), 0.99f);
        }
        // The tyre's tread faces away from the axle; the rim face and hub look out (+x).
        size_t tread = 0, treadOut = 0, face = 0, faceOut = 0;
        const Mesh& w = *m.wheel;
        for (size_t t = 0; t + 2 < w.indices.size(); t += 3) {
            const Vector3 a = w.positions[w.indices[t]], b = w.positions[w.indices[t + 1]], c = w.positions[w.indices[t + 2]];
            const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
            const Vector3 centre = (a + b + c) / 3.0f;
            // A small x part means the normal is nearly square to the axle, within about 17
            // degrees, which marks the tread. The axle is taken as the x axis, so the centre's y
            // and z give the direction away from it.
            if (std::fabs(n.x) < 0.3f) {
                ++tread;
                if (Vector3::Dot(n, Vector3{0, centre.y, centre.z}) > 0.0f) ++treadOut;
            } else if (centre.x > 0.0f && std::fabs(centre.x) < d.wheelWidth * 0.5f - 1e-3f) {
                // Counts only the outer half, short of the outermost plane: for a wheelWidth of
                // 0.2 the centre's x lies above 0 and below 0.099.
                ++face;
                if (n.x > 0.0f) ++faceOut;
            }
        }
        EXPECT_EQ(treadOut, tread);
        EXPECT_EQ(faceOut, face);
        // Normals agree with the winding.
        size_t agree = 0, total = 0;
        const Mesh& b = *m.body;
        for (size_t t = 0; t + 2 < b.indices.size(); t += 3) {
            const Vector3 n = Vector3::Cross(b.positions[b.indices[t + 1]] - b.positions[b.indices[t]],
                                             b.positions[b.indices[t + 2]] - b.positions[b.indices[t]]);
            if (n.sqrMagnitude() < 1e-12f) continue;
            ++total;
            // Only the first corner's stored normal is compared, and only for its side, not its
            // angle; a smoothed normal may lean away from the flat one and still agree.
            if (Vector3::Dot(n, b.normals[b.indices[t]]) > 0.0f) ++agree;
        }
        EXPECT_GT(static_cast<float>(agree), 0.95f * static_cast<float>(total));
    }
}

TEST(CarBody, LightsFaceTheirWayAndWheelsSitOnTheGround) {
    const CarBodyDesc d = CarBodyPreset(CarBodyType::Sedan);
    const CarBodyMeshes m = BuildCarBody(d);
    for (const Vector3& n : m.headLights->normals) EXPECT_GT(n.z, 0.9f);
    for (const Vector3& n : m.brakeLights->normals) EXPECT_LT(n.z, -0.9f);
    for (const Vector3& n : m.reverseLights->normals) EXPECT_LT(n.z, -0.9f);
    // The edge nearest the car's middle is tested, so the whole lamp sits at the nose: for a
    // length of 4.5 its z must be above 2.2. The brake lights mirror this at the tail.
    EXPECT_GT(m.headLights->bounds().min().z, d.length * 0.5f - 0.05f);
    EXPECT_LT(m.brakeLights->bounds().max().z, -d.length * 0.5f + 0.05f);
    // FL, FR, RL, RR: left is -x, front is +z, centres one radius up, the numbers' track and base.
    const auto& w = m.wheelPositions;
    EXPECT_LT(w[0].x, 0.0f);
    EXPECT_GT(w[1].x, 0.0f);
    EXPECT_LT(w[2].x, 0.0f);
    EXPECT_GT(w[3].x, 0.0f);
    EXPECT_GT(w[0].z, w[2].z);
    EXPECT_NEAR(w[0].z - w[2].z, d.wheelbase, 1e-4f);
    EXPECT_NEAR(w[1].x - w[0].x, d.track, 1e-4f);
    for (const Vector3& p : w) EXPECT_NEAR(p.y, d.wheelRadius, 1e-5f);
    // Wheels stay inside the body's length; the tyre's outer face is +x.
    EXPECT_LT(w[0].z + d.wheelRadius, d.length * 0.5f);
    EXPECT_GT(w[2].z - d.wheelRadius, -d.length * 0.5f);
    EXPECT_NEAR(m.wheel->bounds().size().y, 2.0f * d.wheelRadius, 0.01f);
    EXPECT_NEAR(m.wheel->bounds().max().x, d.wheelWidth * 0.5f, 0.01f);
}

TEST(CarBody, SameDescriptionSameMeshes) {
    const CarBodyDesc d = CarBodyPreset(CarBodyType::Rally);
    const CarBodyMeshes a = BuildCarBody(d), b = BuildCarBody(d);
    EXPECT_EQ(MeshHash(*a.body), MeshHash(*b.body));
    EXPECT_EQ(MeshHash(*a.wheel), MeshHash(*b.wheel));
    CarBodyDesc longer = d;
    longer.length += 0.3f;
    // Shows that the hash reacts to the description, so the equal hashes above carry meaning.
    EXPECT_NE(MeshHash(*BuildCarBody(longer).body), MeshHash(*a.body));
}

TEST(CarBody, JsonReaderReportsEveryBadField) {
    struct Case {
        const char* name;
        const char* json;
        const char* expect;  // substring of the single expected error; "" = no error
    };
    // Each bad row must raise exactly one error, so it holds a single fault. The last three break
    // a relation between two fields: a wheelbase of 2.9 in a length of 3.0 leaves only 0.1 in
    // total beyond the axles, the cabin would end at 0.5 before it starts at 0.6, and a track of
    // 1.9 exceeds the width of 1.4.
    const Case cases[] = {
        {"good", R"({"type":"coupe","length":4.5,"color":"#112233"})", ""},
        {"unknown key", R"({"lenght":4.5})", "/body/lenght: unknown key"},
        {"wrong type", R"({"width":"wide"})", "/body/width: expected a number"},
        {"zero wheel radius", R"({"wheelRadius":0})", "/body/wheelRadius: 0 is outside"},
        {"negative ride height", R"({"rideHeight":-0.1})", "/body/rideHeight"},
        {"bad colour", R"({"color":"red"})", "/body/color: expected a colour"},
        {"bad type", R"({"type":"tank"})", "/body/type"},
        {"bad tail", R"({"tail":"square"})", "/body/tail"},
        {"spokes fraction", R"({"rimSpokes":5.5})", "/body/rimSpokes"},
        {"wheelbase too long", R"({"length":3.0,"wheelbase":2.9})", "/body/wheelbase"},
        {"cabin inside out", R"({"cabinStart":0.6,"cabinEnd":0.5})", "/body/cabinEnd"},
        {"track wider than body", R"({"width":1.4,"track":1.9})", "/body/track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errors;
        const CarBodyDesc d = CarBodyDescFromJson(nlohmann::json::parse(c.json), "/body", errors);
        if (std::string(c.expect).empty()) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(d.type, CarBodyType::Coupe);
            EXPECT_FLOAT_EQ(d.length, 4.5f);
            // The last pair of #112233 is blue: 0x33 is 51, and 51 / 255 = 0.2.
            EXPECT_NEAR(d.color.b, 0x33 / 255.0f, 1e-4f);
            EXPECT_FLOAT_EQ(d.height, CarBodyPreset(CarBodyType::Coupe).height);  // the rest from the preset
        } else {
            // ASSERT leaves the test here when the count is wrong, so errors[0] is not read from
            // an empty list.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.expect), std::string::npos) << errors[0];
            // Whatever was refused, what comes back still builds.
            const CarBodyMeshes m = BuildCarBody(d);
            EXPECT_TRUE(m.body->IsValid());
        }
    }
}

}  // namespace
