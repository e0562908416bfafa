/*
 * Draws a small map picture for each level and keeps the finished cards for the life of the
 * process. LevelCards() runs fill() once; fill() loads each track, lets circuitCard or arenaCard
 * draw it, then adds the name and level number. Drawing takes two steps: a Field records how far
 * each pixel is from the nearest stroke, and those distances are then turned into smooth-edged
 * paint over background(). A track that fails to load still gets a plain card, so a card's index
 * is its level number.
 */
#include "content/menu/LevelCards.h"

#include "content/tracks/TrackGeometry.h"
#include "content/tracks/TrackLoader.h"
#include "platform/core/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>

namespace lap::content {

namespace {

// A float canvas with distance fields: every stroke keeps the nearest distance per pixel.
struct Field {
    int w, h;
    // Row by row, y * w + x. The starting value 1e9 means that no stroke came near, and it paints
    // as nothing.
    std::vector<float> d;
    Field(int width, int height) : w(width), h(height), d(static_cast<size_t>(width * height), 1e9f) {}
    // Only pixels within `reach` of the segment's bounding box are visited. `reach` must therefore
    // exceed the widest radius painted later, or the paint is cut off in a straight edge.
    void segment(Vector2 a, Vector2 b, float reach) {
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
        const Vector2 ab = b - a;
        // The lower limit avoids dividing by zero when both ends coincide; t is then 0 and the
        // segment acts as a dot.
        const float len2 = std::max(1e-6f, ab.x * ab.x + ab.y * ab.y);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const Vector2 ap = p - a;
                // Clamping to the ends gives strokes round caps, which also fills the outside of
                // bends where two segments meet.
                const float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f);
                const Vector2 q = a + ab * t;
                const float dist = std::hypot(p.x - q.x, p.y - q.y);
                float& slot = d[static_cast<size_t>(y * w + x)];
                // Keeping the minimum makes the stroke order irrelevant and stops overlapping
                // segments from being painted twice.
                slot = std::min(slot, dist);
            }
    }
    float at(int x, int y) const { return d[static_cast<size_t>(y * w + x)]; }
};

// Fades over one pixel centred on the radius: for radius 4, distance 3.5 gives 1, 4 gives 0.5 and
// 4.5 gives 0.
float coverage(float dist, float radius) { return std::clamp(radius - dist + 0.5f, 0.0f, 1.0f); }

Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color darker(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// The card background: the track's ground colour, toned down and shaded to a vignette.
ImagePtr background(const Color& ground, const Color& sky) {
    auto img = std::make_shared<Image>(kThumbWidth, kThumbHeight);
    const Color navy = Color::Hex(0x141B34);
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kThumbWidth - 0.5f;
            const float v = (static_cast<float>(y) + 0.5f) / kThumbHeight;
            // Near a corner the bracket reaches about 0.95, giving roughly 0.48, which the clamp
            // below raises to 0.5.
            const float vignette = 1.0f - 0.55f * (u * u * 2.2f + (v - 0.5f) * (v - 0.5f) * 1.6f);
            // The ground's share grows from 0.35 at the top to 1 at the bottom; 30% navy is then
            // mixed in.
            Color c = mix(mix(sky, ground, 0.35f + 0.65f * v), navy, 0.3f);
            c = darker(c, std::clamp(vignette, 0.5f, 1.0f));
            c.a = 1.0f;
            img->set(x, y, c);
        }
    return img;
}

void paintStrokes(Image& img, const Field& f, float roadHalf, const Color& road, const Color& edge) {
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const float dist = f.at(x, y);
            // Nine pixels beyond the road the shadow has faded to zero, so the remaining pixels
            // can be skipped unchanged.
            if (dist > roadHalf + 9.0f) continue;
            Color c = img.getColor(x, y);
            // Soft shadow under the ribbon, then the white edge, then the road.
            const float shadow = std::clamp(1.0f - (dist - roadHalf) / 9.0f, 0.0f, 1.0f) * 0.45f;
            // Halfway through the fade, at 8.5 for a roadHalf of 4, the shadow is 0.225 and the
            // colour is scaled by 0.775.
            c = darker(c, 1.0f - shadow);
            c = mix(c, edge, coverage(dist, roadHalf + 2.0f));
            c = mix(c, road, coverage(dist, roadHalf));
            c.a = 1.0f;
            img.set(x, y, c);
        }
}

LevelCard circuitCard(const TrackData& t) {
    LevelCard card;
    card.accent = t.theme.accent;
    Centreline line;
    std::vector<TrackError> errors;
    card.thumbnail = background(t.theme.terrainLow, t.theme.skyHorizon);
    // The background and accent are already set, so a track without a usable centreline still
    // returns a card, only without map and lap length.
    if (!BuildCentreline(t, line, errors) || line.size() < 3) return card;
    card.lapLength = line.length;
    // Fit the plan (x, z) into the card with a margin, keeping the aspect.
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (const TrackSample& s : line.samples) {
        minX = std::min(minX, s.position.x);
        maxX = std::max(maxX, s.position.x);
        minZ = std::min(minZ, s.position.z);
        maxZ = std::max(maxZ, s.position.z);
    }
    // The map fills the card above its name plate.
    const float margin = 16.0f;
    const float areaH = static_cast<float>(kThumbHeight - kThumbPlate) - 2.0f * margin;
    // Treating an extent below 1 as 1 keeps the scale finite when the plan has no width or depth.
    const float sx = (kThumbWidth - 2.0f * margin) / std::max(1.0f, maxX - minX);
    const float sz = areaH / std::max(1.0f, maxZ - minZ);
    // The smaller scale fits both directions; the offsets below then centre the map in the space
    // left over.
    const float s = std::min(sx, sz);
    const float ox = 0.5f * (kThumbWidth - s * (maxX - minX));
    const float oz = margin + 0.5f * (areaH - s * (maxZ - minZ));
    // North (+z) up: image rows grow downwards from the top margin.
    const auto toImg = [&](const Vector3& p) { return Vector2{ox + (p.x - minX) * s, oz + (maxZ - p.z) * s}; };
    Field f(kThumbWidth, kThumbHeight);
    const float roadHalf = 4.0f;
    // The index wraps, so the last sample is joined to the first and the lap closes.
    for (size_t i = 0; i < line.size(); ++i)
        f.segment(toImg(line.samples[i].position), toImg(line.samples[(i + 1) % line.size()].position), roadHalf + 10.0f);
    paintStrokes(*card.thumbnail, f, roadHalf, darker(t.theme.road, 0.9f), Color::Hex(0xF4F6FC));
    // The start line: a chequered block across the road at the finish position.
    const TrackSample start = line.sampleAt(t.finishS);
    const Vector2 c = toImg(start.position);
    // z is negated as in toImg, because image rows grow downwards. Normalizing keeps the mark's
    // length the same even if `right` is tilted out of the plane.
    const Vector2 across = Vector2{start.right.x, -start.right.z}.normalized();
    // A separate field, since the road's distances would otherwise mix with those of the mark.
    Field mark(kThumbWidth, kThumbHeight);
    mark.segment(c - across * 6.0f, c + across * 6.0f, 4.0f);
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x) {
            const float a = coverage(mark.at(x, y), 2.2f);
            if (a <= 0.0f) continue;
            // Squares of 3 pixels aligned to the image, not to the road: (4, 1) gives 1 + 0, odd,
            // so it is dark.
            const bool check = ((x / 3) + (y / 3)) % 2 == 0;
            Color px = mix(card.thumbnail->getColor(x, y), check ? Color::white() : Color::Hex(0x05070F), a);
            px.a = 1.0f;
            card.thumbnail->set(x, y, px);
        }
    return card;
}

LevelCard arenaCard(const TrackData& t) {
    LevelCard card;
    card.arena = true;
    card.accent = t.theme.accent;
    card.thumbnail = background(t.theme.terrainLow, t.theme.skyHorizon);
    const float half = std::max(1.0f, t.arenaDef.size * 0.5f);
    const float margin = 14.0f;
    // Scaled by the height alone, so the square arena fits only while the card is at least as wide
    // as the map area is high.
    const float s = (kThumbHeight - kThumbPlate - 2.0f * margin) / (2.0f * half);
    const Vector2 centre{kThumbWidth * 0.5f, margin + 0.5f * (kThumbHeight - kThumbPlate - 2.0f * margin)};
    const auto toImg = [&](Vector2 p) { return Vector2{centre.x + p.x * s, centre.y - p.y * s}; };
    Field walls(kThumbWidth, kThumbHeight);
    const Vector2 corners[4] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int i = 0; i < 4; ++i) walls.segment(toImg(corners[i]), toImg(corners[(i + 1) % 4]), 8.0f);
    Field ramps(kThumbWidth, kThumbHeight);
    for (const ArenaProp& p : t.arenaDef.props) {
        // Heading is in degrees, with 0 along +z and 90 along +x.
        const float h = p.heading * 3.14159265f / 180.0f;
        const Vector2 along{std::sin(h), std::cos(h)};
        const Vector2 a = p.c - along * (p.length * 0.5f), b = p.c + along * (p.length * 0.5f);
        ramps.segment(toImg(a), toImg(b), 8.0f);
    }
    Image& img = *card.thumbnail;
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x) {
            Color c = img.getColor(x, y);
            // Walls first, ramps second, so a ramp that touches a wall is drawn over it.
            c = mix(c, Color::Hex(0xF4F6FC), coverage(walls.at(x, y), 1.6f));
            c = mix(c, t.theme.accent, coverage(ramps.at(x, y), 3.0f));
            c.a = 1.0f;
            img.set(x, y, c);
        }
    return card;
}

std::string upper(std::string s) {
    // The cast matters: std::toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// Declared ahead so that LevelCards() can call it; the definition is in the reopened unnamed
// namespace below.
void fill(std::vector<LevelCard>& cards);

}  // namespace

const std::vector<LevelCard>& LevelCards() {
    static std::vector<LevelCard> cards;
    static std::once_flag once;
    // Callers arriving during the first fill wait for it; afterwards the list is not changed
    // again, so the returned reference stays valid.
    std::call_once(once, [] { fill(cards); });
    return cards;
}

namespace {
void fill(std::vector<LevelCard>& cards) {
    cards.reserve(kLevelCount);
    for (int level = 0; level < kLevelCount; ++level) {
        TrackLoadResult r = TrackLoader::LoadLevel(level);
        LevelCard card;
        if (r.ok()) {
            const TrackData& t = *r.track;
            card = t.arena ? arenaCard(t) : circuitCard(t);
            // Set after the drawing functions, whose result replaces the whole card. An unnamed
            // track shows its id.
            card.name = upper(t.name.empty() ? t.id : t.name);
            card.ok = true;
        } else {
            card.thumbnail = background(Color::Hex(0x2A3150), Color::Hex(0x161E38));
            card.accent = Color::Hex(0x7D88A8);
            // Levels count from 0, but the label counts from 1.
            card.name = fmt::format("LEVEL {}", level + 1);
        }
        card.level = level;
        cards.push_back(std::move(card));
    }
}
}  // namespace

}  // namespace lap::content
