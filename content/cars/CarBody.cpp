/*
 * Builds a car's meshes from a small set of measures, and reads those measures from a preset or
 * from JSON. A description is first forced into workable ranges, then turned into one shared frame
 * of axle, belt, arch and cabin positions, and the part builders lay out their geometry from that
 * frame into a common set of mesh builders. The lower body has to come first, because the
 * greenhouse stands on the sections it leaves behind. The wheel is a separate mesh about its own
 * axle, placed by the four returned positions. Reading JSON collects messages instead of stopping,
 * and a rejected value leaves a usable one in its place.
 */
#include "content/cars/CarBody.h"

#include "content/scenery/MeshBuilder.h"
#include "platform/core/Mathf.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

namespace lap::content {

// These strings are also the values accepted for "type" in JSON, since CarBodyDescFromJson
// compares against them; changing one changes the file format.
const char* CarBodyTypeName(CarBodyType t) {
    switch (t) {
        case CarBodyType::Hatch: return "hatch";
        case CarBodyType::Coupe: return "coupe";
        case CarBodyType::Sedan: return "sedan";
        case CarBodyType::Muscle: return "muscle";
        case CarBodyType::Super: return "super";
        case CarBodyType::Pickup: return "pickup";
        case CarBodyType::Rally: return "rally";
        case CarBodyType::Formula: return "formula";
    }
    // Reached for a value outside the enum, so the caller still gets a valid string.
    return "hatch";
}

// Starts from the struct's own defaults and overwrites the measures, so whatever a case does not
// set (colours, rim dish, and for some types the spoke count and the add-on flags) keeps its
// default.
CarBodyDesc CarBodyPreset(CarBodyType type) {
    CarBodyDesc d;
    d.type = type;
    // The arguments are sixteen positional values, nearly all floats, so two swapped numbers still
    // compile. Check the order here when editing a row below: lengths in metres first, then hood
    // and cabin limits as fractions of the length, roof height in metres, and so on.
    auto set = [&](float length, float width, float height, float wheelbase, float track, float ride, float wr, float ww,
                   float hood, float c0, float c1, float roof, float tumble, float rake, CarTailStyle tail, float flare) {
        d.length = length;
        d.width = width;
        d.height = height;
        d.wheelbase = wheelbase;
        d.track = track;
        d.rideHeight = ride;
        d.wheelRadius = wr;
        d.wheelWidth = ww;
        d.hood = hood;
        d.cabinStart = c0;
        d.cabinEnd = c1;
        d.roofHeight = roof;
        d.tumblehome = tumble;
        d.screenRake = rake;
        d.tail = tail;
        d.flare = flare;
    };
    switch (type) {
        case CarBodyType::Hatch: set(3.9f, 1.75f, 1.45f, 2.5f, 1.5f, 0.16f, 0.31f, 0.2f, 0.28f, 0.30f, 0.93f, 0.55f, 0.12f, 0.55f, CarTailStyle::Vertical, 0.02f); break;
        case CarBodyType::Coupe: set(4.4f, 1.82f, 1.30f, 2.65f, 1.55f, 0.13f, 0.33f, 0.23f, 0.38f, 0.40f, 0.94f, 0.45f, 0.15f, 0.7f, CarTailStyle::Fastback, 0.03f); break;
        case CarBodyType::Sedan: set(4.7f, 1.82f, 1.45f, 2.8f, 1.56f, 0.15f, 0.32f, 0.22f, 0.30f, 0.33f, 0.78f, 0.52f, 0.13f, 0.55f, CarTailStyle::Notch, 0.02f); break;
        case CarBodyType::Muscle:
            set(4.8f, 1.95f, 1.35f, 2.85f, 1.62f, 0.14f, 0.35f, 0.27f, 0.40f, 0.42f, 0.80f, 0.45f, 0.12f, 0.5f, CarTailStyle::Notch, 0.06f);
            d.scoop = true;
            break;
        case CarBodyType::Super:
            set(4.5f, 1.98f, 1.15f, 2.7f, 1.68f, 0.11f, 0.34f, 0.28f, 0.25f, 0.28f, 0.72f, 0.40f, 0.2f, 0.8f, CarTailStyle::Fastback, 0.05f);
            d.spoiler = true;
            d.rimSpokes = 10;
            break;
        case CarBodyType::Pickup:
            set(5.1f, 1.95f, 1.75f, 3.2f, 1.66f, 0.25f, 0.38f, 0.27f, 0.30f, 0.32f, 0.58f, 0.60f, 0.08f, 0.45f, CarTailStyle::Bed, 0.05f);
            d.rimSpokes = 6;
            break;
        case CarBodyType::Rally:
            set(4.0f, 1.8f, 1.48f, 2.5f, 1.54f, 0.24f, 0.32f, 0.22f, 0.28f, 0.30f, 0.93f, 0.55f, 0.12f, 0.55f, CarTailStyle::Vertical, 0.05f);
            d.scoop = true;
            d.lightPod = true;
            d.spoiler = true;
            d.rimSpokes = 6;
            break;
        case CarBodyType::Formula:
            set(4.6f, 1.9f, 1.0f, 2.9f, 1.6f, 0.08f, 0.33f, 0.32f, 0.30f, 0.45f, 0.65f, 0.35f, 0.0f, 0.5f, CarTailStyle::Open, 0.0f);
            d.spoiler = true;
            d.rimSpokes = 8;
            break;
    }
    return d;
}

namespace {

// Makes a description buildable whoever filled it in. A finite value is clamped to its range, and
// a NaN or infinity takes the given default instead, since clamping cannot repair a NaN.
CarBodyDesc Sane(const CarBodyDesc& in) {
    CarBodyDesc d = in;
    auto fix = [](float v, float lo, float hi, float def) { return std::isfinite(v) ? Clamp(v, lo, hi) : def; };
    d.length = fix(d.length, 2.5f, 7.0f, 4.2f);
    d.width = fix(d.width, 1.2f, 2.6f, 1.8f);
    d.height = fix(d.height, 0.8f, 2.5f, 1.4f);
    d.wheelRadius = fix(d.wheelRadius, 0.2f, 0.6f, 0.32f);
    // Length and wheel radius must already be fixed here, because they give the upper limit. With
    // a 4.2 m body and 0.32 m wheels it is 4.2 - 0.64 - 0.2 = 3.36 m.
    d.wheelbase = fix(d.wheelbase, 1.5f, d.length - 2.0f * d.wheelRadius - 0.2f, d.length * 0.6f);
    d.track = fix(d.track, 1.0f, 2.4f, d.width * 0.85f);
    d.rideHeight = fix(d.rideHeight, 0.03f, 0.5f, 0.15f);
    d.wheelWidth = fix(d.wheelWidth, 0.1f, 0.5f, 0.22f);
    d.hood = fix(d.hood, 0.0f, 0.6f, 0.3f);
    d.cabinStart = fix(d.cabinStart, 0.1f, 0.7f, 0.32f);
    // Measured from the cabinStart fixed just above: that is at most 0.7, so the lower limit is at
    // most 0.85 and the range up to 1.0 is never empty.
    d.cabinEnd = fix(d.cabinEnd, d.cabinStart + 0.15f, 1.0f, 0.88f);
    // The roof may take what is left above the ride height and a 0.25 m band of body side. The max
    // keeps the range from turning inside out: a height of 0.8 with a ride height of 0.5 leaves
    // 0.05, which is raised to 0.2.
    d.roofHeight = fix(d.roofHeight, 0.2f, std::max(0.2f, d.height - d.rideHeight - 0.25f), 0.5f);
    d.tumblehome = fix(d.tumblehome, 0.0f, 0.4f, 0.12f);
    d.screenRake = fix(d.screenRake, 0.0f, 1.0f, 0.55f);
    d.flare = fix(d.flare, 0.0f, 0.2f, 0.03f);
    d.rimSpokes = std::clamp(d.rimSpokes, 3, 12);
    d.rimDish = fix(d.rimDish, 0.0f, 0.1f, 0.03f);
    return d;
}

// A full section therefore has 12 points: 0 to 5 climb the left side from sill to deck edge, 6 to
// 11 go down the right side from deck edge to sill. The side panels, deck, floor and glass base
// all pick points by these indices.
constexpr int kHalf = 6;  // section points per side

// The clamp matters for factors above 1, such as the 1.4 used for the load bed, which could push a
// bright channel past 1. Alpha is passed through unchanged.
Color Shade(const Color& c, float f) { return {Saturate(c.r * f), Saturate(c.g * f), Saturate(c.b * f), c.a}; }

// Builds a strip between two section polylines (same point count) as its own smooth panel.
void Panel(MeshBuilder& out, const std::vector<std::vector<Vector3>>& rows, const std::vector<std::vector<Vector2>>& uvs,
           const std::vector<std::vector<uint32_t>>& colors, bool reverse) {
    // The strip gets a mesh of its own so that normals are averaged inside it alone; neighbouring
    // panels share no vertices, which leaves a crease where they meet.
    Mesh m;
    // There must be at least one row, and each row, with its uvs and colours, needs as many
    // entries as the first one.
    const size_t cols = rows.front().size();
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < cols; ++c) {
            m.positions.push_back(rows[r][c]);
            m.uvs.push_back(uvs[r][c]);
            m.colors.push_back(colors[r][c]);
        }
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        for (size_t c = 0; c + 1 < cols; ++c) {
            // Points a and b are neighbours in this row, d and e the ones behind them in the next.
            // Unreversed, the triangles are (a, d, e) and (a, e, b); on the left side, with rows
            // running forward and columns upward, the cross product of their edges points to -x,
            // out of the car.
            const uint32_t a = static_cast<uint32_t>(r * cols + c), b = a + 1;
            const uint32_t d = static_cast<uint32_t>((r + 1) * cols + c), e = d + 1;
            // Skip quads that collapse (a section point pinched to a line at the ends).
            if (reverse) m.indices.insert(m.indices.end(), {a, b, e, a, e, d});
            else m.indices.insert(m.indices.end(), {a, d, e, a, e, b});
        }
    // Drop degenerate triangles before the normals.
    std::vector<uint32_t> kept;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vector3& p0 = m.positions[m.indices[t]];
        const Vector3& p1 = m.positions[m.indices[t + 1]];
        const Vector3& p2 = m.positions[m.indices[t + 2]];
        // The cross product's length is twice the triangle's area, so the limit of 1e-10 on its
        // square drops triangles under about 5e-6 square metres. They have no dependable direction
        // and would disturb the averaged normals. Their vertices stay in the mesh, so indices need
        // no renumbering.
        if (Vector3::Cross(p1 - p0, p2 - p0).sqrMagnitude() > 1e-10f)
            kept.insert(kept.end(), {m.indices[t], m.indices[t + 1], m.indices[t + 2]});
    }
    m.indices = std::move(kept);
    m.RecalculateNormals();
    out.append(m, Matrix4x4::identity());
}

// The measures every part of a body is laid out from (m, body space: +z forward, y up).
struct BodyFrame {
    // A reference, not a copy: the description has to outlive the frame. BuildCarBody keeps both
    // as locals, with the description declared first.
    const CarBodyDesc& d;
    float L, hl, hw, R;
    bool formula, bed;
    float zFront, zRear;      // axles
    float belt;               // top of the lower body (base of the glass)
    float archTop, archHalf;  // wheel arches
    float cabZ0, cabZ1;       // windscreen base, rear glass base
};

// Places everything along z from the middle of the body. For the hatch preset (3.9 m long, 2.5 m
// wheelbase) the overhang is 1.4 m: the front axle lies at 1.95 - 0.658 = 1.292 and the rear at
// -1.208, so slightly more of the body hangs out behind than in front.
BodyFrame FrameOf(const CarBodyDesc& d) {
    const float L = d.length, hl = L * 0.5f;
    const float R = d.wheelRadius;
    const float overhang = L - d.wheelbase;
    const float zFront = hl - overhang * 0.47f;  // front axle
    // The initialisers follow the member order of BodyFrame, so a member added or moved there must
    // be matched here. The load bed follows the tail style and not the body type: a sedan given
    // the "bed" tail gets one too. The belt is kept at least 0.3 m above the sill; for the hatch
    // it is 1.45 - 0.55 = 0.90 m.
    return BodyFrame{d, L, hl, d.width * 0.5f, R, d.type == CarBodyType::Formula, d.tail == CarTailStyle::Bed,
                     zFront, zFront - d.wheelbase, std::max(d.rideHeight + 0.3f, d.height - d.roofHeight),
                     2.0f * R + 0.03f, R + 0.09f, hl - d.cabinStart * L, hl - d.cabinEnd * L};
}

// The body's meshes while they are built.
struct BodyBuilders {
    MeshBuilder body{"car.body"}, trim{"car.trim"}, glass{"car.glass"}, head{"car.headlights"}, brake{"car.brakelights"},
        reverse{"car.reverselights"};
    // The packed trim colour. The greenhouse and add-on builders copy it when they start, so it
    // has to be set before they run.
    uint32_t trimC = 0;
};

// The lower body's sections along z (the greenhouse sits on their deck line).
struct BodyStations {
    // Sorted from tail to nose and parallel to sections: sections[i] was cut at zs[i]. Looking up
    // a deck height depends on both facts.
    std::vector<float> zs;
    std::vector<std::vector<Vector3>> sections;
};

// Sides, deck, floor and end caps, lofted through sections along z.
void BuildLowerBody(const BodyFrame& frame, BodyBuilders& m, BodyStations& st) {
    // Cuts a section at each station, then skins the same points several times: two side panels,
    // the deck, the floor and the end caps. Each skin has vertices of its own, so the edges
    // between them stay sharp.
    const CarBodyDesc& d = frame.d;
    const float L = frame.L, hl = frame.hl, hw = frame.hw, zFront = frame.zFront, zRear = frame.zRear, belt = frame.belt, archTop = frame.archTop, archHalf = frame.archHalf, cabZ0 = frame.cabZ0, cabZ1 = frame.cabZ1;
    const bool formula = frame.formula, bed = frame.bed;
    MeshBuilder &body = m.body, &trim = m.trim;
    // --- lower body: stations along z, each a 10-point section ------------------------------
    std::vector<float>& zs = st.zs;
    zs.push_back(-hl);
    zs.push_back(-hl + 0.12f);
    if (!formula) {
        // Five stations per wheel arch, because the opening is only as round as the sections cut
        // through it. With the two between the axles and two at each end, a closed body has 16
        // stations and a formula tub has 9.
        for (float f : {-1.0f, -0.6f, 0.0f, 0.6f, 1.0f}) zs.push_back(zRear + f * archHalf);
        zs.push_back(zRear + (zFront - zRear) * 0.4f);
        zs.push_back(zRear + (zFront - zRear) * 0.7f);
        for (float f : {-1.0f, -0.6f, 0.0f, 0.6f, 1.0f}) zs.push_back(zFront + f * archHalf);
    } else {
        for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) zs.push_back(zRear + (zFront - zRear) * f);
    }
    zs.push_back(hl - 0.12f);
    zs.push_back(hl);
    // An arch can reach past the station 0.12 m from the end when the overhang is short, so the
    // order of insertion is not the order along the car. Unsorted stations would fold the skin
    // back on itself.
    std::sort(zs.begin(), zs.end());

    // Computes the outline at one z: width first, then the sill and deck heights, then the twelve
    // points. The ramps tNose, tTail, pNose and pTail are 0 along the middle of the car and reach
    // 1 at its ends.
    auto sectionAt = [&](float z, std::vector<Vector3>& pts, float& girth) {
        const float tNose = Clamp((z - (hl - 0.5f)) / 0.5f, 0.0f, 1.0f);  // 0..1 over the last 0.5 m
        const float tTail = Clamp(((-hl + 0.4f) - z) / 0.4f, 0.0f, 1.0f);
        // Plan view: the body narrows over the front and rear metre (rounded corners).
        const float pNose = Clamp((z - (hl - 1.0f)) / 1.0f, 0.0f, 1.0f);
        const float pTail = Clamp(((-hl + 0.8f) - z) / 0.8f, 0.0f, 1.0f);
        float w = hw;
        if (formula) {
            // A narrow tub: widest at the cockpit, tapering to the nose.
            const float f = Clamp((z - zRear) / (zFront - zRear), 0.0f, 1.0f);
            // As a share of the half width this goes from 0.42 at the rear axle and behind it to
            // 0.24 at the front axle. For a 1.9 m wide car the tub's half width falls from about
            // 0.40 m to 0.23 m.
            w = hw * (0.42f - 0.18f * f * f);
        }
        // The cube keeps the sides nearly straight and puts the rounding at the very corner:
        // halfway into the front metre the body has lost 1.25% of its width, at the nose the full
        // 10%.
        w *= 1.0f - 0.10f * pNose * pNose * pNose - 0.07f * pTail * pTail * pTail;
        float bottom = d.rideHeight;
        float flare = 0.0f;
        if (!formula) {
            for (float axle : {zFront, zRear}) {
                const float u = (z - axle) / archHalf;
                // The small tolerance lets the stations placed exactly on the arch's edges count
                // as inside it in spite of rounding; otherwise the opening could lose its
                // outermost points.
                if (std::fabs(u) <= 1.0f + 1e-4f) {
                    // Lifts the sill over the wheel. On the hatch it stands at 0.65 m above the
                    // axle and about 0.35 m at the arch's edges: the 0.85 keeps the root from
                    // reaching 0 there, so the opening starts with a step and not as a thin
                    // sliver. The flare does fade to 0 at the edges.
                    bottom = std::max(bottom, d.rideHeight + (archTop - d.rideHeight) * std::sqrt(std::max(0.0f, 1.0f - u * u * 0.85f)));
                    flare = d.flare * std::sqrt(std::max(0.0f, 1.0f - u * u));
                }
            }
        }
        float top = belt;
        // The cockpit parts in BuildGreenhouse repeat the first half of this expression to find
        // the tub's top, so the two have to change together.
        if (formula) top = d.rideHeight + 0.55f * (d.height - d.rideHeight) - 0.18f * Clamp((z - zRear) / (zFront - zRear), 0.0f, 1.0f);
        // The hood drops toward the nose; the tail deck drops a little.
        top -= 0.16f * tNose + (d.tail == CarTailStyle::Fastback ? 0.06f : 0.02f) * tTail;
        // Adds to the nose drop above. At the very nose the hatch loses 0.16 + 0.05 = 0.21 m from
        // its 0.90 m belt, which puts the hood's edge at 0.69 m.
        if (!formula && z > cabZ0) top -= 0.05f * Clamp((z - cabZ0) / std::max(0.1f, hl - cabZ0), 0.0f, 1.0f);
        // A wedge: sporty bodies rise a little toward the tail.
        if (d.type == CarBodyType::Coupe || d.type == CarBodyType::Super || d.type == CarBodyType::Muscle)
            top += 0.05f * Clamp((cabZ0 - z) / std::max(0.1f, cabZ0 + hl), 0.0f, 1.0f) * (1.0f - tTail);
        bottom += 0.06f * (tNose + tTail);  // bumper undercut
        // Guarantees a side at least 0.15 m high after the arches and the undercut have raised the
        // bottom. With big wheels under a low belt, the deck bulges up over them instead of being
        // pierced.
        top = std::max(top, bottom + 0.15f);
        const float mid = (bottom + top) * 0.5f;
        const float tuck = formula ? 0.02f : 0.06f;
        const float wf = w + flare;
        // Half section from the sill round the side to the deck edge: a rounded shoulder (two
        // points) so the side turns softly into the deck.
        // Heights stay in order even where the arches squeeze the side to a thin band.
        const float y1 = std::min(bottom + 0.09f, mid - 0.01f);
        // At the thinnest side allowed, say bottom 0.60 and top 0.75 with mid at 0.675, the plain
        // offsets would cross. The limits give 0.665, 0.675, 0.685 and 0.715, still rising from
        // sill to deck. Heights out of order would fold the panel over.
        const float y3 = std::max(mid + 0.01f, top - 0.13f);
        const float y4 = std::max(y3 + 0.005f, top - 0.035f);
        const Vector2 half[kHalf] = {{wf - 0.12f, bottom}, {wf - 0.01f, y1}, {wf + 0.02f, mid},
                                     {wf - 0.005f, y3}, {wf - 0.035f - tuck * 0.4f, y4}, {wf - 0.09f - tuck, top}};
        pts.clear();
        // Mirrors the half section: left side upward, then the right side downward. This keeps the
        // points in one continuous run over the car and makes the outline symmetric.
        for (int i = 0; i < kHalf; ++i) pts.push_back({-half[i].x, half[i].y, z});
        for (int i = kHalf - 1; i >= 0; --i) pts.push_back({half[i].x, half[i].y, z});
        girth = 0.0f;
        for (size_t i = 1; i < pts.size(); ++i) girth += (pts[i] - pts[i - 1]).magnitude();
    };
    std::vector<std::vector<Vector3>>& sections = st.sections;
    for (float z : zs) {
        std::vector<Vector3> p;
        float g;
        sectionAt(z, p, g);
        sections.push_back(p);
    }
    // v along the girth from the left sill (0) over the deck to the right sill (1).
    auto girthV = [&](const std::vector<Vector3>& sec, size_t i) {
        float total = 0.0f, upto = 0.0f;
        for (size_t k = 1; k < sec.size(); ++k) {
            const float seg = (sec[k] - sec[k - 1]).magnitude();
            total += seg;
            if (k <= i) upto += seg;
        }
        return total > 0.0f ? upto / total : 0.0f;
    };
    // Skins the columns c0 to c1, both included, through every station. The texture's u runs from
    // 0 at the tail to 1 at the nose.
    auto panel = [&](size_t c0, size_t c1, bool isBedDeck) {
        std::vector<std::vector<Vector3>> rows;
        std::vector<std::vector<Vector2>> uvs;
        std::vector<std::vector<uint32_t>> cols;
        for (size_t s = 0; s < sections.size(); ++s) {
            std::vector<Vector3> r;
            std::vector<Vector2> uv;
            std::vector<uint32_t> col;
            for (size_t c = c0; c <= c1; ++c) {
                const Vector3& p = sections[s][c];
                r.push_back(p);
                uv.push_back({(p.z + hl) / L, girthV(sections[s], c)});
                // Darkens the paint toward the ground: 0.62 at the sill, rising with height and
                // capped at 1 from about 84% of the way to the belt.
                const float ao = Clamp(0.62f + 0.45f * (p.y - d.rideHeight) / std::max(0.2f, belt - d.rideHeight), 0.6f, 1.0f);
                col.push_back(PackColor(Color::white(), ao));
            }
            rows.push_back(r);
            uvs.push_back(uv);
            cols.push_back(col);
        }
        (void)isBedDeck;
        Panel(body, rows, uvs, cols, false);
    };
    panel(0, kHalf - 1, false);          // left side (sill to shoulder)
    panel(kHalf, 2 * kHalf - 1, false);  // right side
    // Deck (hood, roof base, boot) between the shoulders; the pickup's bed is cut out of it.
    {
        std::vector<std::vector<Vector3>> rows;
        std::vector<std::vector<Vector2>> uvs;
        std::vector<std::vector<uint32_t>> cols;
        auto flush = [&]() {
            // A strip needs two rows to hold a quad, and Panel reads the first row without
            // checking, so an empty or single-row strip is dropped here.
            if (rows.size() >= 2) Panel(body, rows, uvs, cols, false);
            rows.clear();
            uvs.clear();
            cols.clear();
        };
        for (size_t s = 0; s < sections.size(); ++s) {
            const float z = zs[s];
            // Stations over the load bed are left out, which ends the current strip. On the pickup
            // preset the gap covers z from -2.50 to about -0.46: the lone row at -2.55 is
            // discarded by the flush, and the deck starts again at the first station ahead of the
            // gap. The bed built in BuildGreenhouse uses nearly the same limits, so move them
            // together.
            if (bed && z < cabZ1 - 0.05f && z > -hl + 0.05f) {
                flush();
                continue;
            }
            rows.push_back({sections[s][kHalf - 1], sections[s][kHalf]});
            uvs.push_back({{(z + hl) / L, girthV(sections[s], kHalf - 1)}, {(z + hl) / L, girthV(sections[s], kHalf)}});
            cols.push_back({PackColor(Color::white(), 1.0f), PackColor(Color::white(), 1.0f)});
        }
        flush();
    }
    // Floor (dark trim) and the two end caps.
    {
        for (size_t s = 0; s + 1 < sections.size(); ++s) {
            // Joins the last point of a section (right sill) to its first (left sill), the one gap
            // the side and deck panels leave open. The corner order makes the quad face down.
            const Vector3 a = sections[s][2 * kHalf - 1], b = sections[s][0], c = sections[s + 1][0],
                          e = sections[s + 1][2 * kHalf - 1];
            trim.flatQuad(a, e, c, b, PackColor(Shade(d.trimColor, 0.5f), 0.5f));
        }
        for (int end = 0; end < 2; ++end) {
            const std::vector<Vector3>& sec = end == 0 ? sections.front() : sections.back();
            // A fan from the section's centre, facing out of the end.
            Vector3 centre{};
            for (const Vector3& p : sec) centre += p;
            centre = centre / static_cast<float>(sec.size());
            const Vector3 n{0, 0, end == 0 ? -1.0f : 1.0f};
            // The cap gets new vertices, all with the same straight normal, instead of sharing
            // those of the sides; shared ones would shade the flat end as if it were rounded.
            const uint32_t ci = body.vertex(centre, n, {end == 0 ? 0.0f : 1.0f, 0.5f}, PackColor(Color::white(), 0.85f));
            std::vector<uint32_t> ring;
            for (size_t i = 0; i < sec.size(); ++i)
                ring.push_back(body.vertex(sec[i], n, {end == 0 ? 0.0f : 1.0f, girthV(sec, i)}, PackColor(Color::white(), 0.85f)));
            for (size_t i = 0; i < sec.size(); ++i) {
                // The modulo joins the last ring point back to the first, which closes the fan
                // along the underside.
                const uint32_t a = ring[i], b = ring[(i + 1) % sec.size()];
                // Section points run left -> over the top -> right; seen from the nose (+z looking
                // back) that is clockwise, from the tail counter-clockwise.
                if (end == 1) body.tri(ci, b, a);
                else body.tri(ci, a, b);
            }
        }
    }
}

// Glass, pillars, roof, mirrors and the load bed; for a formula car the cockpit, wings and pods.
void BuildGreenhouse(const BodyFrame& frame, const BodyStations& st, BodyBuilders& m) {
    // Needs the finished stations from BuildLowerBody, as the glass and the load bed take their
    // heights from the deck that was really lofted.
    const CarBodyDesc& d = frame.d;
    const float L = frame.L, hl = frame.hl, hw = frame.hw, zFront = frame.zFront, zRear = frame.zRear, belt = frame.belt, cabZ0 = frame.cabZ0, cabZ1 = frame.cabZ1;
    const bool formula = frame.formula, bed = frame.bed;
    MeshBuilder &body = m.body, &trim = m.trim, &glass = m.glass, &head = m.head;
    const uint32_t trimC = m.trimC;
    const std::vector<float>& zs = st.zs;
    const std::vector<std::vector<Vector3>>& sections = st.sections;
    // --- greenhouse -------------------------------------------------------------------------
    const float roofY = d.height;
    if (!formula) {
        const float baseW = hw - 0.14f;
        // A strong tumblehome on a narrow body could otherwise pull the roof edges together or
        // past each other; each side stays at least 0.25 m from the centre line.
        const float topW = std::max(0.25f, baseW - d.tumblehome);
        const float gh = roofY - belt;
        const float zA = cabZ0;                                    // windscreen base
        // The rake sets how far the glass leans back for each metre it rises. On the hatch that is
        // 0.25 + 0.9 * 0.55 = 0.745, times 0.55 m of glass height, so the roof begins about 0.41 m
        // behind the windscreen's base.
        const float zTopF = zA - (0.25f + 0.9f * d.screenRake) * gh;  // roof front
        float zB = cabZ1;                                          // rear glass base
        float zTopR = zB + (d.tail == CarTailStyle::Fastback ? 1.1f : (d.tail == CarTailStyle::Vertical ? 0.12f : 0.45f)) * gh;
        if (d.tail == CarTailStyle::Vertical) zB = std::max(zB, -hl + 0.1f);
        // Since z grows forward, taking the smaller value pushes the roof's rear edge back. At
        // least 0.4 m of roof remains even when a short cabin and slanted glass would make the two
        // edges meet or cross.
        zTopR = std::min(zTopR, zTopF - 0.4f);
        // Interpolates the deck edge between the two stations around z. The belt itself would not
        // do as a base, because the wedge and the hood drop move the deck away from it; it is the
        // answer only for a z outside the stations.
        auto beltY = [&](float z) {
            // Height of the deck at z (the section top), found on the nearest stations.
            for (size_t s = 0; s + 1 < zs.size(); ++s)
                if (z >= zs[s] && z <= zs[s + 1]) {
                    // The lower bound on the divisor covers two stations at practically the same
                    // z.
                    const float f = (z - zs[s]) / std::max(1e-4f, zs[s + 1] - zs[s]);
                    return sections[s][kHalf - 1].y + (sections[s + 1][kHalf - 1].y - sections[s][kHalf - 1].y) * f;
                }
            return belt;
        };
        const float yA = beltY(zA), yB = beltY(zB);
        const Vector3 fl{-baseW, yA, zA}, fr{baseW, yA, zA}, rl{-baseW, yB, zB}, rr{baseW, yB, zB};
        const Vector3 tfl{-topW, roofY, zTopF}, tfr{topW, roofY, zTopF}, trl{-topW, roofY, zTopR}, trr{topW, roofY, zTopR};
        const uint32_t gc = PackColor(Color::white(), 1.0f);
        // Windscreen faces forward-up, rear glass backward-up, side windows outward.
        glass.flatQuad(fr, tfr, tfl, fl, gc);
        glass.flatQuad(rl, trl, trr, rr, gc);
        glass.flatQuad(fl, tfl, trl, rl, gc);
        glass.flatQuad(rr, trr, tfr, fr, gc);
        // Roof panel (painted) with a hair of thickness over the glass edges.
        const Vector3 up{0, 0.01f, 0};
        body.flatQuad(trl + up, tfl + up, tfr + up, trr + up, PackColor(Color::white(), 1.0f), {(zTopR + hl) / L, 0.45f},
                      {(zTopF + hl) / L, 0.45f}, {(zTopF + hl) / L, 0.55f}, {(zTopR + hl) / L, 0.55f});
        // B-pillars and window frames as thin dark trim on the sides.
        const float zMid = (zA + zB) * 0.5f;
        for (float sx : {-1.0f, 1.0f}) {
            // Half a centimetre outside the glass, so the pillar and the window do not fight for
            // the same depth. Its foot is centred on the cabin's base and its head on the roof, so
            // it leans as the cabin does.
            const float out0 = sx * (baseW + 0.005f), out1 = sx * (topW + 0.005f);
            const float yM = beltY(zMid);
            const Vector3 b0{out0, yM, zMid - 0.05f}, b1{out0, yM, zMid + 0.05f};
            const float zt = zTopR + (zTopF - zTopR) * 0.5f;
            const Vector3 t0{out1, roofY, zt - 0.05f}, t1{out1, roofY, zt + 0.05f};
            // Mirroring a quad to the other side turns its winding round, so the left side lists
            // its corners in reverse to face outward as well.
            if (sx > 0) trim.flatQuad(b0, t0, t1, b1, trimC);
            else trim.flatQuad(b1, t1, t0, b0, trimC);
            // Mirror.
            trim.box({sx * (hw + 0.06f), yA + 0.12f, zA - 0.08f}, Quaternion::identity(), {0.14f, 0.09f, 0.16f}, trimC);
        }
        if (bed) {
            // The load bed: floor and inner walls below the rim, from the cab to the tailgate.
            const float zb0 = -hl + 0.06f, zb1 = cabZ1 - 0.05f;
            const float rimY = beltY((zb0 + zb1) * 0.5f);
            // The floor lies 0.42 m below the rim. On the pickup preset the rim is at 1.75 - 0.60
            // = 1.15 m, so the floor is at 0.73 m.
            const float fy = rimY - 0.42f, iw = hw - 0.12f;
            const uint32_t bc = PackColor(Shade(d.trimColor, 1.4f), 0.6f);
            trim.flatQuad({-iw, fy, zb0}, {-iw, fy, zb1}, {iw, fy, zb1}, {iw, fy, zb0}, bc);
            trim.flatQuad({-iw, fy, zb0}, {-iw, rimY, zb0}, {-iw, rimY, zb1}, {-iw, fy, zb1}, bc);  // left wall, facing in (+x)
            trim.flatQuad({iw, fy, zb1}, {iw, rimY, zb1}, {iw, rimY, zb0}, {iw, fy, zb0}, bc);      // right wall, facing in
            trim.flatQuad({-iw, fy, zb1}, {-iw, rimY, zb1}, {iw, rimY, zb1}, {iw, fy, zb1}, bc);    // cab wall, facing back
            trim.flatQuad({iw, fy, zb0}, {iw, rimY, zb0}, {-iw, rimY, zb0}, {-iw, fy, zb0}, bc);    // tailgate, facing forward
            // Rims on top of the bed sides.
            for (float sx : {-1.0f, 1.0f})
                body.box({sx * (hw - 0.08f), rimY + 0.02f, (zb0 + zb1) * 0.5f}, Quaternion::identity(), {0.14f, 0.04f, zb1 - zb0},
                         PackColor(Color::white(), 1.0f));
        }
        if (d.lightPod) {
            const float z = zTopF - 0.1f;
            trim.box({0, roofY + 0.06f, z}, Quaternion::identity(), {topW * 1.6f, 0.1f, 0.12f}, trimC);
            // Adding 0.5 to -2..1 centres four lamps on the roof at x = -0.42, -0.14, 0.14 and
            // 0.42. Each is 0.2 m wide, which leaves 0.08 m between them. They sit 5 mm ahead of
            // the pod's box and go into the headlight mesh, so they share whatever is done with
            // the headlights.
            for (int k = -2; k <= 1; ++k) {
                const float x = (static_cast<float>(k) + 0.5f) * 0.28f;
                head.flatQuad({x + 0.1f, roofY + 0.02f, z + 0.065f}, {x + 0.1f, roofY + 0.1f, z + 0.065f}, {x - 0.1f, roofY + 0.1f, z + 0.065f},
                              {x - 0.1f, roofY + 0.02f, z + 0.065f}, PackColor(Color::white()));
            }
        }
    } else {
        // Formula: open cockpit, roll hoop, front and rear wings, helmet.
        const float zc = zRear + (zFront - zRear) * 0.35f;
        // The tub's top before it slopes toward the nose, 0.586 m with the preset's numbers. The
        // cockpit, hoop and helmet are stacked on this height.
        const float topC = d.rideHeight + 0.55f * (d.height - d.rideHeight);
        trim.box({0, topC + 0.01f, zc}, Quaternion::identity(), {hw * 0.55f, 0.02f, 0.9f}, PackColor(Color{0.05f, 0.05f, 0.05f}));
        body.box({0, topC + 0.22f, zc - 0.55f}, Quaternion::identity(), {0.18f, 0.45f, 0.3f}, PackColor(Color::white(), 0.9f));
        trim.box({0, topC + 0.18f, zc - 0.05f}, Quaternion::identity(), {0.26f, 0.26f, 0.3f}, PackColor(Color{0.9f, 0.85f, 0.1f}));
        trim.box({0, d.rideHeight + 0.06f, hl - 0.25f}, Quaternion::identity(), {d.width * 0.95f, 0.04f, 0.45f}, trimC);
        for (float sx : {-1.0f, 1.0f})
            trim.box({sx * d.width * 0.47f, d.rideHeight + 0.14f, hl - 0.25f}, Quaternion::identity(), {0.03f, 0.2f, 0.5f}, trimC);
        // Side pods beside the tub.
        for (float sx : {-1.0f, 1.0f})
            body.box({sx * hw * 0.52f, d.rideHeight + 0.2f, zRear + (zFront - zRear) * 0.28f}, Quaternion::identity(),
                     {hw * 0.28f, 0.34f, 1.2f}, PackColor(Color::white(), 0.85f));
    }
}

// Spoiler, hood scoop, bumpers, grille and the light quads.
void BuildAddOns(const BodyFrame& frame, BodyBuilders& m) {
    // Places parts from the frame alone and does not look at the lofted sections, so its offsets
    // from the belt assume the usual hood drop and tail shape.
    const CarBodyDesc& d = frame.d;
    const float hl = frame.hl, hw = frame.hw, belt = frame.belt, cabZ0 = frame.cabZ0;
    const bool formula = frame.formula;
    MeshBuilder &body = m.body, &trim = m.trim, &head = m.head, &brake = m.brake, &reverse = m.reverse;
    const uint32_t trimC = m.trimC;
    if (d.spoiler) {
        const float span = formula ? d.width * 0.8f : d.width * 0.86f;
        const float zt = -hl + 0.18f;
        // A formula wing stands at the car's full height, others 0.22 m above the belt. The posts
        // below are made to overlap at both ends: with a belt at 0.75 and the wing at 0.97 they
        // run from 0.675 to 0.995, so no gap shows under the tilted blade.
        const float deck = formula ? d.height : (belt + 0.22f);
        trim.box({0, deck, zt}, Quaternion::Euler(-8.0f, 0, 0), {span, 0.04f, formula ? 0.4f : 0.28f}, trimC);
        for (float sx : {-0.35f, 0.35f})
            trim.box({sx * span, (deck + belt - 0.05f) * 0.5f, zt + 0.02f}, Quaternion::identity(), {0.04f, deck - belt + 0.1f, 0.1f}, trimC);
        if (!formula)
            for (float sx : {-1.0f, 1.0f})
                trim.box({sx * span * 0.5f, deck + 0.04f, zt}, Quaternion::identity(), {0.02f, 0.12f, 0.32f}, trimC);
    }
    if (d.scoop && !formula) {
        const float z = cabZ0 + (hl - cabZ0) * 0.45f;
        // Sunk below the belt because the hood falls away toward the nose; at belt height the
        // scoop could float above it. The dark intake quad is 1 mm ahead of the box's front face
        // so that it is not hidden in it.
        const float y = belt - 0.08f;
        body.box({0, y + 0.05f, z}, Quaternion::identity(), {0.5f, 0.1f, 0.55f}, PackColor(Color::white(), 0.95f));
        trim.flatQuad({0.2f, y + 0.03f, z + 0.276f}, {0.2f, y + 0.09f, z + 0.276f}, {-0.2f, y + 0.09f, z + 0.276f},
                      {-0.2f, y + 0.03f, z + 0.276f}, PackColor(Color{0.02f, 0.02f, 0.02f}));
    }

    // --- bumpers, grille, sills ---------------------------------------------------------------
    if (!formula) {
        const float bumperY = d.rideHeight + 0.16f;
        trim.box({0, bumperY, hl - 0.02f}, Quaternion::identity(), {d.width * 0.9f, 0.16f, 0.1f}, trimC);
        trim.box({0, bumperY, -hl + 0.02f}, Quaternion::identity(), {d.width * 0.9f, 0.16f, 0.1f}, trimC);
        const float gy = belt - 0.2f;
        // Set 4 mm ahead of the nose cap, because a quad in the cap's own plane would flicker
        // against it.
        trim.flatQuad({hw * 0.45f, gy - 0.08f, hl + 0.004f}, {hw * 0.45f, gy + 0.06f, hl + 0.004f}, {-hw * 0.45f, gy + 0.06f, hl + 0.004f},
                      {-hw * 0.45f, gy - 0.08f, hl + 0.004f}, PackColor(Color{0.03f, 0.03f, 0.03f}));
    }
    // Lights: quads just proud of the nose and tail faces.
    {
        // Lamps shrink with a narrow body and stop growing at 0.32 m. On the hatch, with a half
        // width of 0.875, they are 0.2625 m wide and centred about 0.62 m from the middle, which
        // keeps their outer edge 0.12 m inside the side.
        const float lw = formula ? 0.08f : std::min(0.32f, hw * 0.3f);
        const float hy = formula ? d.rideHeight + 0.2f : belt - 0.12f;
        const float lx = formula ? hw * 0.2f : hw - 0.12f - lw * 0.5f;
        const Vector3 lh{lw * 0.5f, 0, 0}, lv{0, formula ? 0.03f : 0.055f, 0};
        const uint32_t wc = PackColor(Color::white());
        for (float sx : {-1.0f, 1.0f}) {
            const Vector3 c{sx * lx, hy, hl + 0.006f};
            // The nose lamp lists its corners starting from +x, the tail lamps from -x; that is
            // what turns the same rectangle to face forward or backward.
            head.flatQuad(c + lh - lv, c + lh + lv, c - lh + lv, c - lh - lv, wc);  // faces +z
            const Vector3 b{sx * lx, hy + 0.02f, -hl - 0.006f};
            brake.flatQuad(b - lh - lv, b - lh + lv, b + lh + lv, b + lh - lv, wc);  // faces -z
            // Shifted inward from the brake lamp by half that lamp's width plus 0.07. As this lamp
            // is 0.05 m to each side of its own centre, a 0.02 m gap stays between the two.
            const Vector3 r{sx * (lx - lw * 0.5f - 0.07f), hy + 0.02f, -hl - 0.006f};
            const Vector3 rh{0.05f, 0, 0};
            reverse.flatQuad(r - rh - lv, r - rh + lv, r + rh + lv, r + rh - lv, wc);
        }
    }
}

// Builds one mesh for all four corners, centred on the axle with x along it. The detailed rim is
// on +x, which faces outward on the right side of the car only.
MeshPtr BuildWheel(const BodyFrame& frame) {
    const CarBodyDesc& d = frame.d;
    const float R = frame.R;
    // --- wheel: lathed tyre + rim with spokes ------------------------------------------------
    MeshBuilder w("car.wheel");
    const int seg = 16;
    const float ww = d.wheelWidth, rimR = R * 0.68f;
    // Profile (radius, x) from the inner bead round the tread to the outer bead; v ranges of
    // the wheel texture: tread [0, 0.25), sidewall [0.25, 0.5).
    struct P {
        float r, x, v;
    };
    // The sidewall points are 0.03 m inside the tread's radius and the tread 0.035 m inside the
    // tyre's width, which bevels the shoulder.
    const P prof[6] = {{rimR, -ww * 0.5f, 0.5f}, {R - 0.03f, -ww * 0.5f, 0.27f}, {R, -ww * 0.5f + 0.035f, 0.25f},
                       {R, ww * 0.5f - 0.035f, 0.0f}, {R - 0.03f, ww * 0.5f, 0.27f}, {rimR, ww * 0.5f, 0.5f}};
    const uint32_t tc = PackColor(Color::white(), 0.9f);
    std::vector<std::vector<uint32_t>> ring(6);
    // One step more than there are segments: the last vertices lie on the first ones but carry u =
    // 1. Reusing the first would squeeze the whole texture backward into the last segment.
    for (int k = 0; k <= seg; ++k) {
        const float a = static_cast<float>(k) / seg * 2.0f * kPi;
        const float ca = std::cos(a), sa = std::sin(a);
        for (int p = 0; p < 6; ++p) {
            const Vector3 pos{prof[p].x, prof[p].r * ca, prof[p].r * sa};
            Vector3 n;
            // The tread points straight out from the axle, while the sidewall points along it and
            // leans a little outward. The two middle profile points belong to the tread, so the
            // shoulder shades as a smooth bend.
            if (p == 2 || p == 3) n = {0, ca, sa};
            else n = Vector3{p < 3 ? -1.0f : 1.0f, 0.3f * ca, 0.3f * sa}.normalized();
            // The factor keeps v just short of each band's end, 0.4995 instead of 0.5, so that the
            // tyre does not pick up the rim's part of the texture.
            ring[static_cast<size_t>(p)].push_back(w.vertex(pos, n, {static_cast<float>(k) / seg, prof[p].v * 0.999f}, tc));
        }
    }
    for (int p = 0; p < 5; ++p)
        for (int k = 0; k < seg; ++k) {
            const uint32_t a = ring[static_cast<size_t>(p)][static_cast<size_t>(k)], b = ring[static_cast<size_t>(p)][static_cast<size_t>(k + 1)];
            const uint32_t c = ring[static_cast<size_t>(p + 1)][static_cast<size_t>(k)], e = ring[static_cast<size_t>(p + 1)][static_cast<size_t>(k + 1)];
            // Angle runs from +y toward +z; profile runs from -x to +x: outward faces.
            w.quad(a, b, e, c);
        }
    // Rim face (outer, +x) recessed by the dish: lip ring, spokes, hub; a dark disc behind.
    const float xr = ww * 0.5f - d.rimDish;
    const uint32_t rc = PackColor(Color::white(), 1.0f);
    const int spokes = d.rimSpokes;
    const float hubR = R * 0.18f;
    auto rimPoint = [&](float rad, float a, float x) { return Vector3{x, rad * std::cos(a), rad * std::sin(a)}; };
    // The rim uses the upper half of the texture's v range: 0.5 at its outer edge, 0.575 at the
    // inner edge of the lip, and up toward 1 at the hub.
    auto rimUv = [&](float rad, float a) { return Vector2{a / (2.0f * kPi), 0.5f + 0.5f * (1.0f - rad / rimR)}; };
    // Lip ring between rimR and 0.85 rimR.
    for (int k = 0; k < seg; ++k) {
        const float a0 = static_cast<float>(k) / seg * 2.0f * kPi, a1 = static_cast<float>(k + 1) / seg * 2.0f * kPi;
        const Vector3 n{1, 0, 0};
        const uint32_t o0 = w.vertex(rimPoint(rimR, a0, xr), n, rimUv(rimR, a0), rc);
        const uint32_t o1 = w.vertex(rimPoint(rimR, a1, xr), n, rimUv(rimR, a1), rc);
        const uint32_t i0 = w.vertex(rimPoint(rimR * 0.85f, a0, xr), n, rimUv(rimR * 0.85f, a0), rc);
        const uint32_t i1 = w.vertex(rimPoint(rimR * 0.85f, a1, xr), n, rimUv(rimR * 0.85f, a1), rc);
        w.quad(o0, o1, i1, i0);
    }
    // Spokes from the hub to the lip.
    for (int sidx = 0; sidx < spokes; ++sidx) {
        const float a = static_cast<float>(sidx) / spokes * 2.0f * kPi;
        // Half the angle of a spoke, which fills 35% of its share of the circle. With 6 spokes
        // each share is 60 degrees, so a spoke spans 21 degrees at the lip and, with the 1.6
        // below, 33.6 at the hub. Sane keeps the count at 3 or more, so the division is sound.
        const float half = 0.5f * (2.0f * kPi / spokes) * 0.35f;
        const Vector3 n{1, 0, 0};
        const Vector3 p0 = rimPoint(hubR, a - half * 1.6f, xr + 0.004f), p1 = rimPoint(hubR, a + half * 1.6f, xr + 0.004f);
        // The spoke ends at 0.86 of the rim radius while the lip begins at 0.85, and it lies 2 mm
        // in front, so the two overlap without a gap or flicker.
        const Vector3 p2 = rimPoint(rimR * 0.86f, a + half, xr + 0.002f), p3 = rimPoint(rimR * 0.86f, a - half, xr + 0.002f);
        const uint32_t i0 = w.vertex(p0, n, rimUv(hubR, a), rc), i1 = w.vertex(p1, n, rimUv(hubR, a), rc);
        const uint32_t i2 = w.vertex(p2, n, rimUv(rimR * 0.86f, a), rc), i3 = w.vertex(p3, n, rimUv(rimR * 0.86f, a), rc);
        w.quad(i0, i3, i2, i1);
    }
    // Hub cap.
    {
        const Vector3 n{1, 0, 0};
        const uint32_t c = w.vertex({xr + 0.01f, 0, 0}, n, {0.5f, 1.0f}, rc);
        const int hs = 6;
        std::vector<uint32_t> hr;
        for (int k = 0; k <= hs; ++k) {
            const float a = static_cast<float>(k) / hs * 2.0f * kPi;
            // Wider than the hub circle where the spokes start and 2 mm in front of them, so the
            // cap covers their square roots.
            hr.push_back(w.vertex(rimPoint(hubR * 1.2f, a, xr + 0.006f), n, rimUv(hubR, a), rc));
        }
        for (int k = 0; k < hs; ++k) w.tri(c, hr[static_cast<size_t>(k)], hr[static_cast<size_t>(k + 1)]);
    }
    // Dark disc behind the spokes (brake disc), seen through the gaps.
    {
        const Vector3 n{1, 0, 0};
        const uint32_t dc = PackColor(Color{0.2f, 0.2f, 0.22f}, 0.5f);
        const float xd = xr - 0.06f;
        const uint32_t c = w.vertex({xd, 0, 0}, n, {0.5f, 0.98f}, dc);
        const int ds = 8;
        std::vector<uint32_t> dr;
        for (int k = 0; k <= ds; ++k) {
            const float a = static_cast<float>(k) / ds * 2.0f * kPi;
            dr.push_back(w.vertex(rimPoint(rimR, a, xd), n, {0.5f, 0.98f}, dc));
        }
        for (int k = 0; k < ds; ++k) w.tri(c, dr[static_cast<size_t>(k)], dr[static_cast<size_t>(k + 1)]);
        // The inner face (-x) closes the wheel from behind.
        const Vector3 ni{-1, 0, 0};
        const uint32_t ci = w.vertex({-ww * 0.5f, 0, 0}, ni, {0.5f, 0.98f}, dc);
        std::vector<uint32_t> ir;
        for (int k = 0; k <= ds; ++k) {
            const float a = static_cast<float>(k) / ds * 2.0f * kPi;
            ir.push_back(w.vertex(rimPoint(rimR, a, -ww * 0.5f), ni, {0.5f, 0.98f}, dc));
        }
        // The two rim vertices are swapped compared with the front disc, because this face looks
        // the other way.
        for (int k = 0; k < ds; ++k) w.tri(ci, ir[static_cast<size_t>(k + 1)], ir[static_cast<size_t>(k)]);
    }
    return w.finish();
}

}  // namespace

// Works on a corrected copy, so the caller's description is not changed and the sizes of the
// result may differ from what was asked for.
CarBodyMeshes BuildCarBody(const CarBodyDesc& input) {
    const CarBodyDesc d = Sane(input);
    const BodyFrame frame = FrameOf(d);
    CarBodyMeshes out;
    // Order is front left, front right, rear left, rear right. The centres are one wheel radius
    // up, which puts the tyres on y = 0, the ground of the body's space.
    out.wheelPositions = {Vector3{-d.track * 0.5f, frame.R, frame.zFront}, Vector3{d.track * 0.5f, frame.R, frame.zFront},
                          Vector3{-d.track * 0.5f, frame.R, frame.zRear}, Vector3{d.track * 0.5f, frame.R, frame.zRear}};
    BodyBuilders m;
    // Has to come before the part builders, which read it by value.
    m.trimC = PackColor(d.trimColor, 0.9f);
    BodyStations st;
    // The stations filled here are what BuildGreenhouse reads next. Swapped, the glass would find
    // no sections and fall back to the plain belt height.
    BuildLowerBody(frame, m, st);
    BuildGreenhouse(frame, st, m);
    BuildAddOns(frame, m);
    out.wheel = BuildWheel(frame);
    MeshBuilder &body = m.body, &trim = m.trim, &glass = m.glass, &head = m.head, &brake = m.brake, &reverse = m.reverse;
    out.body = body.finish();
    out.trim = trim.finish();
    out.glass = glass.finish();
    out.headLights = head.finish();
    out.brakeLights = brake.finish();
    out.reverseLights = reverse.finish();
    // The size covers paint and trim, not the wheels, so its height starts at the body's
    // underside. Trim includes mirrors and bumpers: the 1.75 m wide hatch comes out at 2.01 m
    // across, as each mirror reaches 0.13 m past the side.
    Bounds all = out.body->bounds();
    all.Encapsulate(out.trim->bounds());
    out.size = all.size();
    return out;
}

// Messages are appended to errors with the path of the key, and what was there before is kept. The
// return value can be used even when there are errors, so the caller has to look at the list to
// know whether the input was accepted.
CarBodyDesc CarBodyDescFromJson(const nlohmann::json& j, const std::string& pointer, std::vector<std::string>& errors) {
    auto err = [&](const std::string& key, const std::string& reason) { errors.push_back(pointer + "/" + key + ": " + reason); };
    if (!j.is_object()) {
        errors.push_back(pointer + ": expected an object, found " + std::string(j.type_name()));
        return CarBodyPreset(CarBodyType::Hatch);
    }
    CarBodyDesc d = CarBodyPreset(CarBodyType::Hatch);
    // The type is handled ahead of the other keys because a preset replaces the whole description.
    // Applied inside the loop, it would wipe out values that had been read before it.
    if (j.contains("type")) {
        const auto& t = j["type"];
        bool found = false;
        if (t.is_string())
            for (int k = 0; k <= static_cast<int>(CarBodyType::Formula); ++k)
                if (t.get<std::string>() == CarBodyTypeName(static_cast<CarBodyType>(k))) {
                    d = CarBodyPreset(static_cast<CarBodyType>(k));
                    found = true;
                }
        if (!found) err("type", "expected one of hatch, coupe, sedan, muscle, super, pickup, rally, formula");
    }
    // Kept unchanged as a fallback for the check on the wheelbase at the end.
    const CarBodyDesc preset = d;
    struct Num {
        const char* key;
        float CarBodyDesc::*field;
        float lo, hi;
    };
    // Limits for a single value taken by itself. Where a limit depends on another field, as with
    // wheelbase and cabinEnd, the range here is wide and the checks after the loop do the rest. A
    // new number needs a row here and a limit in Sane.
    const Num nums[] = {
        {"length", &CarBodyDesc::length, 2.5f, 7.0f},         {"width", &CarBodyDesc::width, 1.2f, 2.6f},
        {"height", &CarBodyDesc::height, 0.8f, 2.5f},         {"wheelbase", &CarBodyDesc::wheelbase, 1.5f, 4.5f},
        {"track", &CarBodyDesc::track, 1.0f, 2.4f},           {"rideHeight", &CarBodyDesc::rideHeight, 0.03f, 0.5f},
        {"wheelRadius", &CarBodyDesc::wheelRadius, 0.2f, 0.6f}, {"wheelWidth", &CarBodyDesc::wheelWidth, 0.1f, 0.5f},
        {"hood", &CarBodyDesc::hood, 0.0f, 0.6f},             {"cabinStart", &CarBodyDesc::cabinStart, 0.1f, 0.7f},
        {"cabinEnd", &CarBodyDesc::cabinEnd, 0.3f, 1.0f},     {"roofHeight", &CarBodyDesc::roofHeight, 0.2f, 1.0f},
        {"tumblehome", &CarBodyDesc::tumblehome, 0.0f, 0.4f}, {"screenRake", &CarBodyDesc::screenRake, 0.0f, 1.0f},
        {"flare", &CarBodyDesc::flare, 0.0f, 0.2f},           {"rimDish", &CarBodyDesc::rimDish, 0.0f, 0.1f},
    };
    struct Flag {
        const char* key;
        bool CarBodyDesc::*field;
    };
    const Flag flags[] = {{"spoiler", &CarBodyDesc::spoiler}, {"scoop", &CarBodyDesc::scoop}, {"lightPod", &CarBodyDesc::lightPod}};
    struct Col {
        const char* key;
        Color CarBodyDesc::*field;
    };
    const Col colors[] = {{"color", &CarBodyDesc::color},         {"secondColor", &CarBodyDesc::secondColor},
                          {"trimColor", &CarBodyDesc::trimColor}, {"glassColor", &CarBodyDesc::glassColor},
                          {"rimColor", &CarBodyDesc::rimColor}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        if (key == "type") continue;
        bool handled = false;
        for (const Num& n : nums) {
            if (key != n.key) continue;
            handled = true;
            if (!v.is_number()) {
                err(key, fmt::format("expected a number, found {}", v.type_name()));
                break;
            }
            // The test for finite values is needed because a NaN passes both range comparisons. A
            // refused value is not clamped: the field keeps the preset's value.
            const float x = v.get<float>();
            if (!std::isfinite(x) || x < n.lo || x > n.hi) {
                err(key, fmt::format("{:g} is outside {:g}..{:g}", x, n.lo, n.hi));
                break;
            }
            d.*(n.field) = x;
        }
        for (const Flag& f : flags) {
            if (key != f.key) continue;
            handled = true;
            if (!v.is_boolean()) err(key, fmt::format("expected true or false, found {}", v.type_name()));
            else d.*(f.field) = v.get<bool>();
        }
        for (const Col& c : colors) {
            if (key != c.key) continue;
            handled = true;
            // A value that is not a string becomes an empty one, which then fails the length test,
            // so wrong type and wrong spelling give the same message.
            const std::string s = v.is_string() ? v.get<std::string>() : std::string();
            const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!ok) {
                err(key, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
                continue;
            }
            // The digits were checked above, so the conversion cannot stop halfway, and eight of
            // them fit in 32 bits. For "#ff800080" the shift leaves ff8000 as the colour, and the
            // low byte 80 becomes an alpha of 128 / 255, about 0.5.
            const unsigned long bits = std::strtoul(s.c_str() + 1, nullptr, 16);
            d.*(c.field) = s.size() == 7 ? Color::Hex(static_cast<uint32_t>(bits))
                                         : Color::Hex(static_cast<uint32_t>(bits >> 8), static_cast<float>(bits & 0xFF) / 255.0f);
        }
        // Overrides the tail that came with the preset, whichever type was chosen.
        if (key == "tail") {
            handled = true;
            const std::string s = v.is_string() ? v.get<std::string>() : std::string();
            if (s == "fastback") d.tail = CarTailStyle::Fastback;
            else if (s == "notch") d.tail = CarTailStyle::Notch;
            else if (s == "vertical") d.tail = CarTailStyle::Vertical;
            else if (s == "bed") d.tail = CarTailStyle::Bed;
            else if (s == "open") d.tail = CarTailStyle::Open;
            else err(key, "expected one of fastback, notch, vertical, bed, open");
        }
        if (key == "rimSpokes") {
            handled = true;
            // A number written as 6.0 is refused too, since JSON holds it as a floating-point
            // value. The range is tested on the wide integer, before the cast to int could cut a
            // huge number down to one that looks valid.
            if (!v.is_number_integer()) err(key, "expected a whole number");
            else if (v.get<long long>() < 3 || v.get<long long>() > 12) err(key, fmt::format("{} is outside 3..12", v.get<long long>()));
            else d.rimSpokes = static_cast<int>(v.get<long long>());
        }
        // Misspelt keys are reported this way instead of being silently ignored.
        if (!handled) err(key, "unknown key");
    }
    // Relations between fields.
    if (d.wheelbase > d.length - 2.0f * d.wheelRadius) {
        err("wheelbase", fmt::format("{:g} m leaves no room for the wheels in a {:g} m body", d.wheelbase, d.length));
        d.wheelbase = preset.wheelbase <= d.length - 2.0f * d.wheelRadius ? preset.wheelbase : d.length * 0.6f;
    }
    // Can fire when the input sets cabinStart alone: the pickup's cabin ends at 0.58, so a start
    // of 0.5 is too close and the end moves to 0.8. The message names cabinEnd in that case too.
    if (d.cabinEnd <= d.cabinStart + 0.1f) {
        err("cabinEnd", fmt::format("{:g} must lie at least 0.1 behind cabinStart {:g}", d.cabinEnd, d.cabinStart));
        d.cabinEnd = std::min(1.0f, d.cabinStart + 0.3f);
    }
    // A narrower width by itself is enough to cause this. The hatch's 1.5 m track under a 1.4 m
    // body is reported and becomes about 1.2 m.
    if (d.track > d.width) {
        err("track", fmt::format("{:g} m is wider than the body ({:g} m)", d.track, d.width));
        d.track = d.width * 0.86f;
    }
    return d;
}

}  // namespace lap::content
