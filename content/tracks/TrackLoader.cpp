/*
 * Turns a JSON track description into a TrackData, or into a list of errors giving file, JSON
 * pointer, code and reason. A level number becomes a path, the path becomes text, and the text is
 * checked in two stages: first its fields, then the geometry of the centre line built from them.
 * The section parsers share one Reader, which appends to the result's own error list, so reading
 * carries on past a bad value and one pass can report many problems. A value that fails a range
 * test may still be stored in the half-built track, which works because the track is handed out
 * only when the error list is empty. Optional fields that are absent keep the defaults already in
 * TrackData.
 */
#include "content/tracks/TrackLoader.h"

#include "content/tracks/TrackGeometry.h"
#include "platform/core/DataPath.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <set>
#include <sstream>

namespace lap::content {

using nlohmann::json;

// Gives back the same four words that ParseBarrier accepts, so the two lists have to change
// together. A value outside the enumerators matches no case and comes out as "wall".
const char* BarrierStyleName(BarrierStyle s) {
    switch (s) {
        case BarrierStyle::Wall: return "wall";
        case BarrierStyle::Rail: return "rail";
        case BarrierStyle::Snowbank: return "snowbank";
        case BarrierStyle::None: return "none";
    }
    return "wall";
}

// An empty pointer means the whole document and is written "/". An unknown key in a theme thus
// reads like "x.json: /theme/foo: E_SCHEMA: unknown key ...".
std::string TrackError::str() const {
    return fmt::format("{}: {}: {}: {}", file, pointer.empty() ? "/" : pointer, code, reason);
}

// Puts a newline between errors but none after the last; no errors give an empty string. LoadLevel
// also uses this text as the key that decides whether a failure was already logged.
std::string TrackLoadResult::message() const {
    std::string out;
    for (const TrackError& e : errors) {
        if (!out.empty()) out += '\n';
        out += e.str();
    }
    return out;
}

namespace {

// Collects errors while reading one file; every read names its JSON pointer.
class Reader {
public:
    // Holds the error list by reference, so the list must outlive the Reader. Parse declares its
    // result before the Reader for that reason.
    Reader(std::string file, std::vector<TrackError>& errors) : file_(std::move(file)), errors_(errors) {}

    // Only records the problem; nothing is thrown and the caller decides whether to go on. One
    // entry is enough to make Parse withhold the track.
    void error(const std::string& ptr, const char* code, std::string reason) {
        errors_.push_back({file_, ptr, code, std::move(reason)});
    }
    const std::string& file() const { return file_; }

    // Refuses keys outside `allowed`.
    void keys(const json& obj, const std::string& ptr, std::initializer_list<const char*> allowed) {
        // `obj` must already have passed object(), because key() on an iterator is valid only for
        // JSON objects. The root is passed as an empty `ptr`, so its unknown key "foo" is reported
        // at "/foo".
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool known = false;
            for (const char* a : allowed)
                if (it.key() == a) known = true;
            if (!known) {
                std::string list;
                for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
                error(ptr + "/" + it.key(), "E_SCHEMA", fmt::format("unknown key \"{}\" (known: {})", it.key(), list));
            }
        }
    }
    // The result guards what follows: callers skip the section or entry on false, since the keyed
    // reads need an object.
    bool object(const json& v, const std::string& ptr) {
        if (v.is_object()) return true;
        error(ptr, "E_SCHEMA", fmt::format("expected an object, found {}", v.type_name()));
        return false;
    }
    bool array(const json& v, const std::string& ptr) {
        if (v.is_array()) return true;
        error(ptr, "E_SCHEMA", fmt::format("expected an array, found {}", v.type_name()));
        return false;
    }
    // Optional number: absent keeps `out`.
    bool number(const json& obj, const char* key, const std::string& ptr, float& out, bool required = false) {
        // Returns true for an absent optional key as well, so a caller that goes on to range()
        // then tests the default. False means an error has been recorded and `out` is untouched.
        const std::string p = ptr + "/" + key;
        if (!obj.contains(key)) {
            if (required) error(p, "E_SCHEMA", fmt::format("missing required number \"{}\"", key));
            return !required;
        }
        const json& v = obj.at(key);
        if (!v.is_number()) {
            error(p, "E_SCHEMA", fmt::format("expected a number, found {}", v.type_name()));
            return false;
        }
        // The bound is tested on the double, before narrowing, so the cast to float cannot
        // overflow.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e7) {
            error(p, "E_SCHEMA", fmt::format("number {} is out of range", d));
            return false;
        }
        out = static_cast<float>(d);
        return true;
    }
    // Same contract as number(): true when absent and optional, false once an error is recorded.
    bool integer(const json& obj, const char* key, const std::string& ptr, long long& out, bool required = false) {
        const std::string p = ptr + "/" + key;
        if (!obj.contains(key)) {
            if (required) error(p, "E_SCHEMA", fmt::format("missing required integer \"{}\"", key));
            return !required;
        }
        const json& v = obj.at(key);
        // The JSON library keeps 3.0 as a floating-point value, so it is refused here as "a
        // fraction" although it equals a whole number; only 3 passes.
        if (!v.is_number_integer()) {
            error(p, "E_SCHEMA", fmt::format("expected an integer, found {}", v.is_number() ? "a fraction" : v.type_name()));
            return false;
        }
        out = v.get<long long>();
        return true;
    }
    // Returns true when an optional key is absent, with `out` unchanged. Callers that must tell
    // "absent" from "given" also ask contains().
    bool string(const json& obj, const char* key, const std::string& ptr, std::string& out, bool required = false) {
        const std::string p = ptr + "/" + key;
        if (!obj.contains(key)) {
            if (required) error(p, "E_SCHEMA", fmt::format("missing required string \"{}\"", key));
            return !required;
        }
        const json& v = obj.at(key);
        if (!v.is_string()) {
            error(p, "E_SCHEMA", fmt::format("expected a string, found {}", v.type_name()));
            return false;
        }
        out = v.get<std::string>();
        return true;
    }
    // Always optional: absent leaves `out` as it was and counts as success. The numbers 0 and 1
    // are not accepted as booleans.
    bool boolean(const json& obj, const char* key, const std::string& ptr, bool& out) {
        if (!obj.contains(key)) return true;
        const json& v = obj.at(key);
        if (!v.is_boolean()) {
            error(ptr + "/" + key, "E_SCHEMA", fmt::format("expected true or false, found {}", v.type_name()));
            return false;
        }
        out = v.get<bool>();
        return true;
    }
    // [a, b] of numbers.
    bool vec2(const json& obj, const char* key, const std::string& ptr, Vector2& out, bool required = false) {
        const std::string p = ptr + "/" + key;
        if (!obj.contains(key)) {
            if (required) error(p, "E_SCHEMA", fmt::format("missing required [x, z] \"{}\"", key));
            return !required;
        }
        const json& v = obj.at(key);
        // The size is tested before the elements are indexed; the || chain stops at the first
        // failure, so v[1] is never read from a one-element array.
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            error(p, "E_SCHEMA", "expected [x, z], two numbers");
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>()};
        // A number such as 1e39 is valid JSON and fits a double but not a float, so finiteness is
        // checked after the narrowing.
        if (!std::isfinite(out.x) || !std::isfinite(out.y)) {
            error(p, "E_SCHEMA", "coordinates must be finite");
            return false;
        }
        return true;
    }
    // A position [x, z] in metres, within kMaxCoordinate of the origin.
    bool position2(const json& obj, const char* key, const std::string& ptr, Vector2& out, bool required = false) {
        // The second coordinate, z on the ground, travels in Vector2::y. The larger of |x| and |z|
        // is compared, so the limit is a square and not a circle: (3, 4) counts as 4 m, not 5. An
        // absent optional position has its default tested.
        if (!vec2(obj, key, ptr, out, required)) return false;
        return within(std::max(std::fabs(out.x), std::fabs(out.y)), ptr + "/" + key, "position");
    }
    // A height in metres, within kMaxCoordinate of 0.
    bool height(const json& obj, const char* key, const std::string& ptr, float& out) {
        // number() has already refused non-numbers, so one bad height yields one error, never two.
        if (!number(obj, key, ptr, out)) return false;
        return within(std::fabs(out), ptr + "/" + key, "height");
    }
    // Expects a distance that is already non-negative; position2() and height() pass absolute
    // values. A value exactly at the limit is accepted.
    bool within(float distance, const std::string& ptr, const char* what) {
        if (distance <= kMaxCoordinate) return true;
        error(ptr, "E_POINTS", fmt::format("{} lies {:g} m from the origin; a track stays within {:g} m", what, distance,
                                           kMaxCoordinate));
        return false;
    }
    // Always optional, so an absent key returns true and leaves the default in `out`; the caller's
    // later checks then apply to that default.
    bool vec3(const json& obj, const char* key, const std::string& ptr, Vector3& out) {
        if (!obj.contains(key)) return true;
        const std::string p = ptr + "/" + key;
        const json& v = obj.at(key);
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
            error(p, "E_SCHEMA", "expected [x, y, z], three numbers");
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        return true;
    }
    // "#rrggbb" / "#rrggbbaa" or [r, g, b(, a)] in 0..1.
    bool color(const json& obj, const char* key, const std::string& ptr, Color& out) {
        if (!obj.contains(key)) return true;
        const std::string p = ptr + "/" + key;
        const json& v = obj.at(key);
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            // Length, leading '#' and digits are all verified first because strtoul stops quietly
            // at the first character it cannot read. With at most eight hex digits the value also
            // fits 32 bits.
            const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                                 s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!shapeOk) {
                error(p, "E_THEME", fmt::format("colour \"{}\" is not #rrggbb or #rrggbbaa", s));
                return false;
            }
            const unsigned long bits = std::strtoul(s.c_str() + 1, nullptr, 16);
            if (s.size() == 7) {
                out = Color::Hex(static_cast<uint32_t>(bits));
            } else {
                // With eight digits the alpha is the lowest byte and is shifted out before the
                // rest is used as a colour: "#ff800080" gives 0xff8000 with alpha 128 / 255, about
                // 0.5.
                out = Color::Hex(static_cast<uint32_t>(bits >> 8), static_cast<float>(bits & 0xFF) / 255.0f);
            }
            return true;
        }
        if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // The fourth entry starts at 1, so a three-channel array yields an opaque colour.
            float c[4] = {0, 0, 0, 1};
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number()) {
                    error(p, "E_THEME", "colour channels must be numbers");
                    return false;
                }
                c[i] = v[i].get<float>();
                // Channels are collected in a local array and copied only after the loop, so a bad
                // third channel does not leave `out` half changed.
                if (!(c[i] >= 0.0f && c[i] <= 1.0f)) {
                    error(p + "/" + std::to_string(i), "E_THEME", fmt::format("colour channel {} is outside 0..1", c[i]));
                    return false;
                }
            }
            out = {c[0], c[1], c[2], c[3]};
            return true;
        }
        error(p, "E_THEME", "expected a colour: \"#rrggbb\" or [r, g, b] in 0..1");
        return false;
    }
    // Both ends are allowed. The value is only judged, not clamped or reset: width 6 with limits 7
    // and 30 records "width 6 m is outside 7..30 m" and stays 6 in the caller's field.
    void range(float v, float lo, float hi, const std::string& ptr, const char* code, const char* what, const char* unit) {
        if (v < lo || v > hi)
            error(ptr, code, fmt::format("{} {:g}{} is outside {:g}..{:g}{}", what, v, unit, lo, hi, unit));
    }

private:
    std::string file_;
    // Refers to TrackLoadResult::errors in Parse. The geometry functions append to that same
    // vector, which keeps field errors and geometry errors in one list.
    std::vector<TrackError>& errors_;
};

// Reads one side's barrier. False means an error was recorded and `out` keeps its previous style.
bool ParseBarrier(Reader& r, const json& obj, const char* key, const std::string& ptr, BarrierStyle& out) {
    std::string s;
    if (!r.string(obj, key, ptr, s)) return false;
    // string() also succeeds when the key is absent, leaving `s` empty. Without this test a
    // missing side would reach the chain below and be refused as an unknown barrier.
    if (!obj.contains(key)) return true;
    if (s == "wall") out = BarrierStyle::Wall;
    else if (s == "rail") out = BarrierStyle::Rail;
    else if (s == "snowbank") out = BarrierStyle::Snowbank;
    else if (s == "none") out = BarrierStyle::None;
    else {
        r.error(ptr + "/" + key, "E_SCHEMA", fmt::format("barrier \"{}\" is not wall, rail, snowbank or none", s));
        return false;
    }
    return true;
}

// Keys allowed under /theme/scenery. The matched key itself is stored as the type name, so a new
// entry here passes straight through into ThemeDef::scenery.
const char* const kSceneryTypes[] = {"pine", "snowpine", "broadleaf", "palm", "cactus", "rock", "building",
                                     "tower", "lamp", "stand", "crane", "container", "bush"};
// The error text in ParseTheme spells out these same five words by hand and must be changed along
// with the list.
const char* const kSurfaces[] = {"grass", "sand", "snow", "gravel", "dirt"};

// Fills `th` section by section. Each nested object is optional, and a section of the wrong type
// is reported and skipped while the others are still read.
void ParseTheme(Reader& r, const json& t, ThemeDef& th) {
    const std::string P = "/theme";
    if (!r.object(t, P)) return;
    r.keys(t, P, {"name", "surface", "night", "sky", "sun", "ambient", "fog", "palette", "terrain", "water", "scenery"});
    r.string(t, "name", P, th.name, true);
    // The extra contains() limits the word check to a surface the file gives; a default left in
    // place is not compared with the list.
    if (r.string(t, "surface", P, th.surface) && t.contains("surface")) {
        bool ok = false;
        for (const char* s : kSurfaces) ok = ok || th.surface == s;
        if (!ok)
            r.error(P + "/surface", "E_THEME",
                    fmt::format("surface \"{}\" is not grass, sand, snow, gravel or dirt", th.surface));
    }
    r.boolean(t, "night", P, th.night);
    // contains() has to come first: operator[] on a const json may only be used with a key that
    // exists. The sections below follow the same order.
    if (t.contains("sky") && r.object(t["sky"], P + "/sky")) {
        const json& s = t["sky"];
        const std::string p = P + "/sky";
        r.keys(s, p, {"top", "horizon", "ground"});
        r.color(s, "top", p, th.skyTop);
        r.color(s, "horizon", p, th.skyHorizon);
        r.color(s, "ground", p, th.skyGround);
    }
    if (t.contains("sun") && r.object(t["sun"], P + "/sun")) {
        const json& s = t["sun"];
        const std::string p = P + "/sun";
        r.keys(s, p, {"direction", "color", "intensity"});
        // vec3() also succeeds when the direction is absent, so the default is tested and
        // normalised as well and must itself point downward.
        if (r.vec3(s, "direction", p, th.sunDirection)) {
            // The length test comes before normalized(), so a near-zero vector is never scaled up.
            // A direction of (0, -2, 0) is stored as (0, -1, 0); a horizontal one, with y exactly
            // 0, is refused.
            if (th.sunDirection.magnitude() < 1e-3f || th.sunDirection.y >= 0.0f)
                r.error(p + "/direction", "E_THEME", "the sun's direction must point downward (y < 0)");
            else
                th.sunDirection = th.sunDirection.normalized();
        }
        r.color(s, "color", p, th.sunColor);
        if (r.number(s, "intensity", p, th.sunIntensity))
            r.range(th.sunIntensity, 0.0f, 4.0f, p + "/intensity", "E_THEME", "sun intensity", "");
    }
    if (t.contains("ambient") && r.object(t["ambient"], P + "/ambient")) {
        const json& s = t["ambient"];
        const std::string p = P + "/ambient";
        r.keys(s, p, {"sky", "ground"});
        r.color(s, "sky", p, th.ambientSky);
        r.color(s, "ground", p, th.ambientGround);
    }
    if (t.contains("fog") && r.object(t["fog"], P + "/fog")) {
        const json& s = t["fog"];
        const std::string p = P + "/fog";
        r.keys(s, p, {"color", "density"});
        r.color(s, "color", p, th.fogColor);
        if (r.number(s, "density", p, th.fogDensity))
            r.range(th.fogDensity, 0.0f, 0.05f, p + "/density", "E_THEME", "fog density", " 1/m");
    }
    if (t.contains("palette") && r.object(t["palette"], P + "/palette")) {
        const json& s = t["palette"];
        const std::string p = P + "/palette";
        r.keys(s, p, {"road", "line", "verge", "terrainLow", "terrainHigh", "rock", "accent", "foliage", "trunk"});
        r.color(s, "road", p, th.road);
        r.color(s, "line", p, th.line);
        r.color(s, "verge", p, th.verge);
        r.color(s, "terrainLow", p, th.terrainLow);
        r.color(s, "terrainHigh", p, th.terrainHigh);
        r.color(s, "rock", p, th.rock);
        r.color(s, "accent", p, th.accent);
        r.color(s, "foliage", p, th.foliage);
        r.color(s, "trunk", p, th.trunk);
    }
    if (t.contains("terrain") && r.object(t["terrain"], P + "/terrain")) {
        const json& s = t["terrain"];
        const std::string p = P + "/terrain";
        r.keys(s, p, {"octaves", "amplitude", "frequency", "tilt", "base", "valley"});
        // Starts from the default so that an absent key passes the test below and writes the same
        // value back. The comparison is made on the wide integer, before the cast to int could cut
        // off high bits.
        long long oct = th.noiseOctaves;
        if (r.integer(s, "octaves", p, oct)) {
            if (oct < 1 || oct > 8) r.error(p + "/octaves", "E_THEME", fmt::format("octaves {} is outside 1..8", oct));
            else th.noiseOctaves = static_cast<int>(oct);
        }
        if (r.number(s, "amplitude", p, th.noiseAmplitude))
            r.range(th.noiseAmplitude, 0.0f, 200.0f, p + "/amplitude", "E_THEME", "terrain amplitude", " m");
        if (r.number(s, "frequency", p, th.noiseFrequency))
            r.range(th.noiseFrequency, 0.0001f, 0.1f, p + "/frequency", "E_THEME", "terrain frequency", " 1/m");
        r.vec2(s, "tilt", p, th.noiseTilt);
        r.number(s, "base", p, th.noiseBase);
        // Inside a valley object only the height is required; `from` and `to` fall back on their
        // defaults, and the checks below see whichever pair results.
        if (s.contains("valley") && r.object(s["valley"], p + "/valley")) {
            const json& v = s["valley"];
            const std::string pv = p + "/valley";
            r.keys(v, pv, {"height", "from", "to"});
            r.number(v, "height", pv, th.valleyHeight, true);
            r.number(v, "from", pv, th.valleyFrom);
            r.number(v, "to", pv, th.valleyTo);
            r.range(th.valleyHeight, -100.0f, 150.0f, pv + "/height", "E_THEME", "valley height", " m");
            // `to` must exceed `from` by more than 1 m, which keeps the two from coinciding: 20 to
            // 60 passes, 20 to 21 does not. The 200 m limit is tried only when this holds, so a
            // valley gets one message about its extent at most.
            if (!(th.valleyTo > th.valleyFrom + 1.0f) || th.valleyFrom < 0.0f)
                r.error(pv, "E_THEME", fmt::format("valley needs 0 <= from < to (from {:g}, to {:g})", th.valleyFrom,
                                                   th.valleyTo));
            else if (th.valleyTo > 200.0f)
                r.error(pv + "/to", "E_THEME", fmt::format("valley to {:g} m is beyond 200 m", th.valleyTo));
        }
    }
    if (t.contains("water") && r.object(t["water"], P + "/water")) {
        const json& s = t["water"];
        const std::string p = P + "/water";
        r.keys(s, p, {"level", "color"});
        // The presence of the object is what switches water on. The level is then required, so a
        // file cannot ask for water and leave its height to a default.
        th.hasWater = true;
        r.number(s, "level", p, th.waterLevel, true);
        r.color(s, "color", p, th.water);
    }
    if (t.contains("scenery") && r.object(t["scenery"], P + "/scenery")) {
        const json& s = t["scenery"];
        // Here the keys are data, not fixed field names, which is why keys() is not called. The
        // library's default object type iterates in sorted key order, so ThemeDef::scenery is
        // filled alphabetically whatever the order in the file.
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string p = P + "/scenery/" + it.key();
            bool known = false;
            for (const char* k : kSceneryTypes) known = known || it.key() == k;
            if (!known) {
                r.error(p, "E_THEME", fmt::format("unknown scenery type \"{}\"", it.key()));
                continue;
            }
            if (!it.value().is_number()) {
                r.error(p, "E_SCHEMA", "scenery density must be a number (instances per hectare)");
                continue;
            }
            const float d = it.value().get<float>();
            // Zero is allowed and still adds an entry. A refused density adds none, and the loop
            // goes on with the next type.
            if (!(d >= 0.0f && d <= 60.0f)) {
                r.error(p, "E_THEME", fmt::format("scenery density {:g} is outside 0..60 per hectare", d));
                continue;
            }
            th.scenery.push_back({it.key(), d});
        }
    }
}

// Reads the circuit given as a closed ring of points, then checks the ring as a whole. Its errors
// lie under "/points", and Parse relies on that prefix to decide that no centre line may be built.
void ParsePoints(Reader& r, const json& arr, TrackData& td) {
    const std::string P = "/points";
    if (!r.array(arr, P)) return;
    const float maxBank = td.arena ? 45.0f : 25.0f;
    for (size_t i = 0; i < arr.size(); ++i) {
        const std::string p = P + "/" + std::to_string(i);
        const json& o = arr[i];
        if (!r.object(o, p)) continue;
        r.keys(o, p, {"p", "y", "w", "bank", "bridge"});
        TrackPoint tp;
        r.position2(o, "p", p, tp.p, true);
        r.height(o, "y", p, tp.y);
        if (r.number(o, "w", p, tp.w)) r.range(tp.w, 7.0f, 30.0f, p + "/w", "E_WIDTH", "width", " m");
        // A string has to be caught before number() sees it, because number() would refuse "auto"
        // as the wrong type. An absent bank takes the other branch and keeps its default.
        if (o.contains("bank") && o["bank"].is_string()) {
            if (o["bank"].get<std::string>() == "auto") tp.bankAuto = true;
            else r.error(p + "/bank", "E_SCHEMA", "bank must be a number of degrees or \"auto\"");
        } else if (r.number(o, "bank", p, tp.bank)) {
            r.range(tp.bank, -maxBank, maxBank, p + "/bank", "E_BANK", "bank", " degrees");
        }
        r.boolean(o, "bridge", p, tp.bridge);
        // The point is kept even when one of its fields was refused, so the ring checks below can
        // still look at the other points.
        td.points.push_back(tp);
    }
    // Returning here keeps the distance checks from adding follow-on errors for a ring that is too
    // short anyway.
    if (td.points.size() < 4) {
        r.error(P, "E_POINTS", fmt::format("{} points; a circuit needs at least 4", td.points.size()));
        return;
    }
    double around = 0.0;
    // The modulo pairs the last point with the first, so the closing side counts too: a square
    // with 100 m sides gives 400 m, not 300. A closing side that is too short is reported at point
    // 0.
    for (size_t i = 0; i < td.points.size(); ++i) {
        const TrackPoint& a = td.points[i];
        const TrackPoint& b = td.points[(i + 1) % td.points.size()];
        // Vector2::y is the ground z, and the point's own y is its height. Distance is measured in
        // space: points 3 m apart on the ground with 2 m of rise are 3.6 m apart and fail the 4 m
        // rule.
        const Vector3 d{b.p.x - a.p.x, b.y - a.y, b.p.y - a.p.y};
        around += d.magnitude();
        if (d.magnitude() < 4.0f)
            r.error(P + "/" + std::to_string((i + 1) % td.points.size()), "E_POINTS",
                    fmt::format("point is {:.1f} m from point {}; neighbours must be at least 4 m apart",
                                d.magnitude(), i));
    }
    // The centre line through the points is at least as long as the polygon joining them: a polygon
    // beyond the longest lap is refused here, before the line is sampled.
    if (around > kMaxLap)
        r.error(P, "E_LENGTH", fmt::format("the points go {:.0f} m around; a lap is at most {:.0f} m", around, kMaxLap));
}

// Reads the circuit given as a chain of pieces. As with points, errors under "/segments" make
// Parse skip the centre line, so the length bound at the end takes effect before any sampling.
void ParseSegments(Reader& r, const json& arr, TrackData& td) {
    const std::string P = "/segments";
    if (!r.array(arr, P)) return;
    for (size_t i = 0; i < arr.size(); ++i) {
        const std::string p = P + "/" + std::to_string(i);
        const json& o = arr[i];
        if (!r.object(o, p)) continue;
        r.keys(o, p, {"straight", "arc", "clothoid", "y", "w", "bank", "bridge"});
        TrackSegment sg;
        // Counts the shapes present instead of stopping at the first, so that an entry with none
        // and an entry with two are both caught by the single test further down.
        int kinds = 0;
        if (o.contains("straight")) {
            ++kinds;
            sg.kind = TrackSegment::Kind::Straight;
            const std::string q = p + "/straight";
            if (r.object(o["straight"], q)) {
                r.keys(o["straight"], q, {"len"});
                if (r.number(o["straight"], "len", q, sg.length, true))
                    r.range(sg.length, 1.0f, 3500.0f, q + "/len", "E_SCHEMA", "length", " m");
            }
        }
        if (o.contains("arc")) {
            ++kinds;
            sg.kind = TrackSegment::Kind::Arc;
            const std::string q = p + "/arc";
            if (r.object(o["arc"], q)) {
                const json& a = o["arc"];
                r.keys(a, q, {"radius", "angle", "dir"});
                // The arc carries a radius and an angle instead of a length; its length is worked
                // out from those two where the segments are summed.
                if (r.number(a, "radius", q, sg.radius, true))
                    r.range(sg.radius, 5.0f, 5000.0f, q + "/radius", "E_RADIUS", "arc radius", " m");
                if (r.number(a, "angle", q, sg.angle, true))
                    r.range(sg.angle, 0.5f, 360.0f, q + "/angle", "E_SCHEMA", "arc angle", " degrees");
                std::string dir;
                if (r.string(a, "dir", q, dir, true) && dir != "left" && dir != "right")
                    r.error(q + "/dir", "E_SCHEMA", fmt::format("dir \"{}\" is not left or right", dir));
                // A missing or misspelt `dir` ends up as a left turn here, but an error has been
                // recorded by then, so such a track is not returned.
                sg.right = dir == "right";
            }
        }
        if (o.contains("clothoid")) {
            ++kinds;
            sg.kind = TrackSegment::Kind::Clothoid;
            const std::string q = p + "/clothoid";
            if (r.object(o["clothoid"], q)) {
                const json& c = o["clothoid"];
                r.keys(c, q, {"len", "k0", "k1"});
                if (r.number(c, "len", q, sg.length, true))
                    r.range(sg.length, 1.0f, 3500.0f, q + "/len", "E_SCHEMA", "length", " m");
                r.number(c, "k0", q, sg.k0, true);
                r.number(c, "k1", q, sg.k1, true);
                // Curvature is the inverse of radius, so the limit of 0.2 per metre equals a
                // radius of 5 m, the same minimum an arc has. Negative values are allowed because
                // the sign gives the direction of the bend.
                r.range(sg.k0, -0.2f, 0.2f, q + "/k0", "E_RADIUS", "curvature", " 1/m");
                r.range(sg.k1, -0.2f, 0.2f, q + "/k1", "E_RADIUS", "curvature", " 1/m");
            }
        }
        if (kinds != 1) r.error(p, "E_SCHEMA", "each segment is exactly one of straight, arc, clothoid");
        // hasY, hasW and hasBank tell a value given in the file from a default. They are set only
        // when the key is present and was read as a number, so an absent key leaves them false.
        sg.hasY = o.contains("y") && r.height(o, "y", p, sg.y);
        if (o.contains("w")) {
            sg.hasW = r.number(o, "w", p, sg.w);
            if (sg.hasW) r.range(sg.w, 7.0f, 30.0f, p + "/w", "E_WIDTH", "width", " m");
        }
        if (o.contains("bank")) {
            sg.hasBank = r.number(o, "bank", p, sg.bank);
            if (sg.hasBank) r.range(sg.bank, -25.0f, 25.0f, p + "/bank", "E_BANK", "bank", " degrees");
        }
        r.boolean(o, "bridge", p, sg.bridge);
        td.segments.push_back(sg);
    }
    if (td.segments.empty()) r.error(P, "E_SCHEMA", "segments is empty");
    // Segments are integrated every metre: their sum is bounded before that. Closing the loop
    // moves the end by at most a few metres, so twice the longest lap is far beyond any lap.
    double total = 0.0;
    // Arc length is radius times angle in radians: 50 m through 90 degrees adds about 78.5 m. The
    // absolute value matters because a negative angle, though already reported, is still stored
    // and would otherwise reduce the sum.
    for (const TrackSegment& sg : td.segments)
        total += sg.kind == TrackSegment::Kind::Arc ? sg.radius * std::fabs(sg.angle) * kDeg2Rad : sg.length;
    if (total > 2.0 * kMaxLap)
        r.error(P, "E_LENGTH", fmt::format("segments add up to {:.0f} m, far beyond a lap of at most {:.0f} m", total, kMaxLap));
}

// The computer driver's cornering figures a track may give (m/s^2): below the lower one it would
// crawl; the upper one is beyond any tyre (a figure that high leaves only the tightest corners
// flagged, for a driver whose steering rather than its grip sets its corner speed).
constexpr float kMinCornering = 2.0f, kMaxCornering = 20.0f;

// Reads the driving line's settings, its corners and its markers. This runs before the centre line
// exists, so marker positions are compared with the lap length later, in Parse.
void ParseWaypoints(Reader& r, const json& o, TrackData& td) {
    const std::string P = "/waypoints";
    if (!r.object(o, P)) return;
    r.keys(o, P, {"start", "closeTo", "markers", "topSpeed", "grip", "cornering", "corners"});
    WaypointDef& w = td.waypoints;
    long long v = w.start;
    // The clamp makes the cast to int well defined for huge inputs and cannot hide a bad value:
    // anything it changes becomes plus or minus 1000000, which CheckChainRules still refuses as a
    // start because it is not 1.
    if (r.integer(o, "start", P, v)) w.start = static_cast<int>(std::clamp<long long>(v, -1000000, 1000000));
    v = w.closeTo;
    if (r.integer(o, "closeTo", P, v)) w.closeTo = static_cast<int>(std::clamp<long long>(v, -1000000, 1000000));
    if (r.number(o, "topSpeed", P, w.topSpeed)) r.range(w.topSpeed, 10.0f, 120.0f, P + "/topSpeed", "E_SCHEMA", "top speed", " m/s");
    if (r.number(o, "grip", P, w.grip)) r.range(w.grip, 0.2f, 3.0f, P + "/grip", "E_SCHEMA", "grip", "");
    // The contains() test exempts the default: only a figure written in the file is held to the
    // limits, unlike topSpeed and grip above, whose defaults are checked too.
    if (o.contains("cornering") && r.number(o, "cornering", P, w.cornering))
        r.range(w.cornering, kMinCornering, kMaxCornering, P + "/cornering", "E_SCHEMA", "cornering", " m/s^2");
    if (o.contains("corners") && r.array(o["corners"], P + "/corners")) {
        const json& arr = o["corners"];
        for (size_t i = 0; i < arr.size(); ++i) {
            const std::string p = P + "/corners/" + std::to_string(i);
            if (!r.object(arr[i], p)) continue;
            r.keys(arr[i], p, {"from", "to", "cornering"});
            WaypointDef::Corner c;
            r.number(arr[i], "from", p, c.from, true);
            r.number(arr[i], "to", p, c.to, true);
            if (r.number(arr[i], "cornering", p, c.cornering, true))
                r.range(c.cornering, kMinCornering, kMaxCornering, p + "/cornering", "E_SCHEMA", "cornering", " m/s^2");
            // Corners are stretches in metres along the lap and run forward, so 120 to 180 is
            // valid, while 180 to 120 and a zero-length stretch are refused.
            if (!(c.from >= 0.0f && c.to > c.from))
                r.error(p, "E_SCHEMA", fmt::format("corner from {:g} m to {:g} m: it must start at 0 m or later and end after it", c.from, c.to));
            w.corners.push_back(c);
        }
    }
    if (o.contains("markers") && r.array(o["markers"], P + "/markers")) {
        const json& arr = o["markers"];
        for (size_t i = 0; i < arr.size(); ++i) {
            const std::string p = P + "/markers/" + std::to_string(i);
            if (!r.object(arr[i], p)) continue;
            r.keys(arr[i], p, {"s", "brake"});
            WaypointDef::Marker m;
            r.number(arr[i], "s", p, m.s, true);
            // hasBrake separates "brake": false from no brake key at all. In both cases `brake`
            // may be false, but only the first is an instruction from the file.
            if (arr[i].contains("brake")) m.hasBrake = r.boolean(arr[i], "brake", p, m.brake);
            w.markers.push_back(m);
        }
    }
}

// Reads a walled square centred on the origin, with its spawn and props. The size is read first
// because the spawn and prop checks depend on it.
void ParseArena(Reader& r, const json& o, TrackData& td) {
    const std::string P = "/arena";
    if (!r.object(o, P)) return;
    r.keys(o, P, {"size", "wallHeight", "spawn", "spawnHeading", "props"});
    ArenaDef& a = td.arenaDef;
    if (r.number(o, "size", P, a.size)) r.range(a.size, 100.0f, 1000.0f, P + "/size", "E_SCHEMA", "arena size", " m");
    if (r.number(o, "wallHeight", P, a.wallHeight))
        r.range(a.wallHeight, 0.5f, 10.0f, P + "/wallHeight", "E_SCHEMA", "wall height", " m");
    r.vec2(o, "spawn", P, a.spawn);
    r.number(o, "spawnHeading", P, a.spawnHeading);
    const float halfSize = a.size * 0.5f;
    // Tested whether or not the file gives a spawn, so a default has to fit the chosen size as
    // well. With size 200 the walls are at 100 m and each coordinate may reach 90 m either way.
    if (std::fabs(a.spawn.x) > halfSize - 10.0f || std::fabs(a.spawn.y) > halfSize - 10.0f)
        r.error(P + "/spawn", "E_SCHEMA", fmt::format("spawn ({:g}, {:g}) is not inside the arena with 10 m to spare",
                                                      a.spawn.x, a.spawn.y));
    // Props are optional, and an arena without them is complete at this point.
    if (!o.contains("props")) return;
    if (!r.array(o["props"], P + "/props")) return;
    const json& arr = o["props"];
    for (size_t i = 0; i < arr.size(); ++i) {
        const std::string p = P + "/props/" + std::to_string(i);
        if (!r.object(arr[i], p)) continue;
        const json& q = arr[i];
        r.keys(q, p, {"type", "c", "heading", "width", "length", "height"});
        ArenaProp prop;
        std::string type;
        if (r.string(q, "type", p, type, true)) {
            if (type == "wedge") prop.kind = ArenaProp::Kind::Wedge;
            else if (type == "kicker") prop.kind = ArenaProp::Kind::Kicker;
            else if (type == "quarterpipe") prop.kind = ArenaProp::Kind::QuarterPipe;
            else if (type == "loop") prop.kind = ArenaProp::Kind::Loop;
            else if (type == "block") prop.kind = ArenaProp::Kind::Block;
            else r.error(p + "/type", "E_SCHEMA", fmt::format("prop type \"{}\" is not wedge, kicker, quarterpipe, loop or block", type));
        }
        r.vec2(q, "c", p, prop.c, true);
        r.number(q, "heading", p, prop.heading);
        if (r.number(q, "width", p, prop.width)) r.range(prop.width, 4.0f, 40.0f, p + "/width", "E_WIDTH", "prop width", " m");
        if (r.number(q, "length", p, prop.length)) r.range(prop.length, 2.0f, 80.0f, p + "/length", "E_SCHEMA", "prop length", " m");
        if (r.number(q, "height", p, prop.height)) r.range(prop.height, 0.2f, 30.0f, p + "/height", "E_SCHEMA", "prop height", " m");
        // Only these two kinds have their slope tested, as plain height over length. A ramp 5 m
        // high and 10 m long rises at about 27 degrees and passes; 10 m over 8 m is about 51
        // degrees and is refused.
        if (prop.kind == ArenaProp::Kind::Wedge || prop.kind == ArenaProp::Kind::Kicker) {
            const float slope = std::atan2(prop.height, prop.length) * 57.29578f;
            if (slope > 45.0f)
                r.error(p, "E_BANK", fmt::format("ramp rises at {:.0f} degrees; the arena allows 45", slope));
        }
        // Footprint: length along the heading, width across it.
        const float h = prop.heading * 0.01745329f;
        // Half the extent of the turned rectangle along each axis. For length 20 and width 8,
        // heading 0 gives 4 m in x and 10 m in z, and heading 90 swaps them; at 45 degrees both
        // are about 9.9 m. A prop that just touches the wall line is accepted.
        const float reachX = std::fabs(std::sin(h)) * prop.length * 0.5f + std::fabs(std::cos(h)) * prop.width * 0.5f;
        const float reachZ = std::fabs(std::cos(h)) * prop.length * 0.5f + std::fabs(std::sin(h)) * prop.width * 0.5f;
        if (std::fabs(prop.c.x) + reachX > halfSize || std::fabs(prop.c.y) + reachZ > halfSize)
            r.error(p + "/c", "E_SCHEMA", "prop reaches outside the arena walls");
        td.arenaDef.props.push_back(prop);
    }
}

// Chain rules that need only the numbers of the file (markers are checked once placed).
void CheckChainRules(Reader& r, const TrackData& td) {
    // Called for circuits only, after the waypoints section has been read or left at its defaults;
    // those defaults are held to the same rules.
    const WaypointDef& w = td.waypoints;
    if (w.start != 1)
        r.error("/waypoints/start", "E_CHAIN",
                fmt::format("start waypoint {} would leave markers 1..{} off the lap; the start is marker 1 "
                            "(just past the grid)",
                            w.start, w.start - 1));
    // The chain of markers must close on its own start. The two messages separate a link below 1,
    // which leads to no marker, from a link to some other marker.
    if (w.closeTo != w.start)
        r.error("/waypoints/closeTo", "E_CHAIN",
                w.closeTo < 1 ? fmt::format("the last marker links to marker {}, which does not exist: a follower "
                                            "would meet an empty way_next",
                                            w.closeTo)
                              : fmt::format("the last marker links back to marker {}, not to the start waypoint {}: a "
                                            "follower would lap forever without finishing",
                                            w.closeTo, w.start));
    // Starts at the second marker, so lists of none or one pass untouched. Order is by distance
    // along the lap: a marker at 10.5 m after one at 10 m is refused.
    for (size_t i = 1; i < w.markers.size(); ++i)
        if (!(w.markers[i].s > w.markers[i - 1].s + 1.0f))
            r.error(fmt::format("/waypoints/markers/{}/s", i), "E_CHAIN",
                    fmt::format("marker s = {:g} m does not follow the previous one ({:g} m) by at least 1 m",
                                w.markers[i].s, w.markers[i - 1].s));
    // An empty list is allowed, so leaving markers out is not an error; only a list of one to
    // three is.
    if (!w.markers.empty() && w.markers.size() < 4)
        r.error("/waypoints/markers", "E_CHAIN", fmt::format("{} markers; a lap needs at least 4", w.markers.size()));
}

}  // namespace

// Runs the field checks, then the shape, then the geometry, all writing to result.errors. The
// caller gets either a track and no errors or errors and no track.
TrackLoadResult TrackLoader::Parse(std::string_view text, const std::string& fileLabel) {
    TrackLoadResult result;
    Reader r(fileLabel, result.errors);
    json doc;
    try {
        // Without a document there is nothing to check, so a syntax error ends the parse here. The
        // same goes for a root that is not an object, since the keyed reads below need one.
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        r.error("", "E_JSON", fmt::format("not valid JSON: {}", e.what()));
        return result;
    }
    if (!doc.is_object()) {
        r.error("", "E_SCHEMA", fmt::format("a track file is a JSON object, found {}", doc.type_name()));
        return result;
    }
    // The track is built privately and moved into the result only at the very end, so the early
    // returns above and any later error leave the result without one.
    auto td = std::make_shared<TrackData>();
    td->file = fileLabel;
    r.keys(doc, "", {"comment", "id", "name", "level", "kind", "seed", "bestTime", "theme", "shoulder", "finishS",
                     "frame", "grid", "barrier", "points", "segments", "start", "exclusion", "waypoints", "arena"});
    r.string(doc, "comment", "", td->comment);
    if (r.string(doc, "id", "", td->id, true) && doc.contains("id") && td->id.empty())
        r.error("/id", "E_SCHEMA", "id is empty");
    r.string(doc, "name", "", td->name);
    long long level = 0;
    if (r.integer(doc, "level", "", level, true) && doc.contains("level") && (level < 0 || level > 8))
        r.error("/level", "E_SCHEMA", fmt::format("level {} is outside 0..8", level));
    // The limits lie one step outside the valid 0..8, so a bad level stays recognisably bad. A
    // plain cast could turn 4294967296 into 0, a valid level; the clamp makes it 9.
    td->level = static_cast<int>(std::clamp<long long>(level, -1, 9));
    // Preset to the default so that an absent key passes the same test as a written one.
    std::string kind = "circuit";
    if (r.string(doc, "kind", "", kind) && kind != "circuit" && kind != "arena")
        r.error("/kind", "E_SCHEMA", fmt::format("kind \"{}\" is not circuit or arena", kind));
    // An unknown kind is treated as a circuit from here on. It has already been reported, and the
    // rest of the file is still checked.
    td->arena = kind == "arena";
    long long seed = 0;
    if (r.integer(doc, "seed", "", seed, true) && doc.contains("seed") && seed < 0)
        r.error("/seed", "E_SCHEMA", fmt::format("seed {} is negative", seed));
    // A negative seed would wrap to a huge unsigned number, but it has been reported just above
    // and the track will not be returned.
    td->seed = static_cast<uint64_t>(seed);
    if (r.number(doc, "bestTime", "", td->bestTime)) r.range(td->bestTime, 0.0f, 1000.0f, "/bestTime", "E_SCHEMA", "bestTime", " s");
    if (!doc.contains("theme")) r.error("/theme", "E_SCHEMA", "missing required object \"theme\"");
    else ParseTheme(r, doc["theme"], td->theme);
    if (r.number(doc, "shoulder", "", td->shoulder))
        r.range(td->shoulder, 0.5f, 10.0f, "/shoulder", "E_WIDTH", "shoulder", " m");
    // Only read here. Its range depends on the lap length, which is known once the centre line has
    // been built near the end.
    r.number(doc, "finishS", "", td->finishS);
    // The value is checked but not stored: "level" is the single accepted word, and leaving the
    // key out means the same.
    std::string frame = "level";
    if (r.string(doc, "frame", "", frame) && frame != "level")
        r.error("/frame", "E_SCHEMA", fmt::format("frame \"{}\" is not \"level\" (circuits keep their frames level)", frame));
    if (doc.contains("grid") && r.object(doc["grid"], "/grid")) {
        const json& g = doc["grid"];
        r.keys(g, "/grid", {"first", "spacing", "lateral"});
        if (r.number(g, "first", "/grid", td->grid.first)) r.range(td->grid.first, 5.0f, 30.0f, "/grid/first", "E_GRID", "first slot", " m");
        if (r.number(g, "spacing", "/grid", td->grid.spacing))
            r.range(td->grid.spacing, 5.0f, 20.0f, "/grid/spacing", "E_GRID", "slot spacing", " m");
        if (r.number(g, "lateral", "/grid", td->grid.lateral))
            r.range(td->grid.lateral, 0.0f, 0.35f, "/grid/lateral", "E_GRID", "lateral fraction", "");
    }
    if (doc.contains("barrier") && r.object(doc["barrier"], "/barrier")) {
        r.keys(doc["barrier"], "/barrier", {"left", "right"});
        ParseBarrier(r, doc["barrier"], "left", "/barrier", td->barrierLeft);
        ParseBarrier(r, doc["barrier"], "right", "/barrier", td->barrierRight);
    }
    if (doc.contains("exclusion") && r.array(doc["exclusion"], "/exclusion")) {
        const json& arr = doc["exclusion"];
        for (size_t i = 0; i < arr.size(); ++i) {
            const std::string p = "/exclusion/" + std::to_string(i);
            if (!r.object(arr[i], p)) continue;
            r.keys(arr[i], p, {"c", "r"});
            Exclusion e;
            // Position and radius are both required for an exclusion circle, so neither can fall
            // back on a default unnoticed.
            r.position2(arr[i], "c", p, e.c, true);
            if (r.number(arr[i], "r", p, e.r, true)) r.range(e.r, 1.0f, 1000.0f, p + "/r", "E_SCHEMA", "radius", " m");
            td->exclusion.push_back(e);
        }
    }
    if (doc.contains("waypoints")) ParseWaypoints(r, doc["waypoints"], *td);

    // Marks where the shape's errors begin. The scan further down starts here, so a bad colour or
    // waypoint recorded earlier does not stop the geometry checks.
    const size_t errorsBeforeShape = result.errors.size();
    if (td->arena) {
        if (doc.contains("points") || doc.contains("segments"))
            r.error("/kind", "E_SCHEMA", "an arena has no points or segments");
        if (!doc.contains("arena")) r.error("/arena", "E_SCHEMA", "missing required object \"arena\"");
        else ParseArena(r, doc["arena"], *td);
    } else {
        if (doc.contains("arena")) r.error("/arena", "E_SCHEMA", "only kind \"arena\" takes an arena object");
        const bool hasPoints = doc.contains("points"), hasSegments = doc.contains("segments");
        // Equal flags mean both or neither were given. The error goes to the root pointer "",
        // which the scan below also counts as an unreadable shape.
        if (hasPoints == hasSegments)
            r.error("", "E_SCHEMA", "a circuit has exactly one of \"points\" or \"segments\"");
        else if (hasPoints) ParsePoints(r, doc["points"], *td);
        else ParseSegments(r, doc["segments"], *td);
        if (doc.contains("start")) {
            // Only a segment chain needs to be told where it begins and which way it heads; points
            // carry their own positions. Absent members of `start` keep their defaults.
            if (!hasSegments) r.error("/start", "E_SCHEMA", "\"start\" goes with \"segments\"");
            else if (r.object(doc["start"], "/start")) {
                const json& s = doc["start"];
                r.keys(s, "/start", {"p", "heading", "y", "w"});
                r.position2(s, "p", "/start", td->segmentsStart);
                r.number(s, "heading", "/start", td->segmentsHeading);
                r.height(s, "y", "/start", td->segmentsStartY);
                if (r.number(s, "w", "/start", td->segmentsStartW))
                    r.range(td->segmentsStartW, 7.0f, 30.0f, "/start/w", "E_WIDTH", "width", " m");
            }
        }
        // Arenas skip these rules, since they have no lap for a chain of markers to follow.
        CheckChainRules(r, *td);
    }
    // Geometry rules need a readable shape; they run even when other parts failed so that one
    // pass reports everything.
    bool shapeReadable = true;
    // rfind with position 0 is a prefix test, so an error at "/points/3/w" counts as well as one
    // at "/points". This is how the length limits in ParsePoints and ParseSegments keep an
    // overlong circuit from being sampled; errors at "/start" or "/kind" do not block it.
    for (size_t i = errorsBeforeShape; i < result.errors.size(); ++i) {
        const std::string& ptr = result.errors[i].pointer;
        if (ptr.rfind("/points", 0) == 0 || ptr.rfind("/segments", 0) == 0 || ptr == "") shapeReadable = false;
    }
    if (!td->arena && shapeReadable && (!td->points.empty() || !td->segments.empty())) {
        Centreline line;
        // Takes the raw error vector rather than the Reader, so geometry problems join the same
        // list and also prevent the track from being returned.
        if (BuildCentreline(*td, line, result.errors)) {
            ValidateGeometry(*td, line, result.errors);
            // The lap is closed, so its end is its beginning again and the upper limit is
            // excluded: on a 1000 m lap 999 is valid and 1000 is not.
            if (line.length > 0.0f && (td->finishS < 0.0f || td->finishS >= line.length))
                r.error("/finishS", "E_GRID",
                        fmt::format("finishS {:g} m is outside the lap (0..{:.0f} m)", td->finishS, line.length));
            const WaypointDef& w = td->waypoints;
            // Completes CheckChainRules, which could only compare markers with each other; their
            // place on the lap needs the measured length.
            for (size_t i = 0; i < w.markers.size(); ++i)
                if (w.markers[i].s < 0.0f || w.markers[i].s >= line.length)
                    r.error(fmt::format("/waypoints/markers/{}/s", i), "E_CHAIN",
                            fmt::format("marker s = {:g} m is outside the lap (0..{:.0f} m)", w.markers[i].s, line.length));
        } else if (result.errors.empty()) {
            // Reached when the build failed and no error stands from any stage. Without an entry
            // here the list would be empty and the test below would hand out a track that has no
            // usable line.
            r.error("/" + line.sourceKey, "E_POINTS", "no centre line can be made from these points");
        }
    }
    // The single place where a track is published. Any entry, from whichever stage, leaves
    // result.track unset.
    if (result.errors.empty()) result.track = std::move(td);
    return result;
}

// Reads the whole file and passes it on with its path as the label, so parse errors name the file
// that was opened.
TrackLoadResult TrackLoader::LoadFile(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk, without newline translation, so the size
    // tested below is the real file size.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TrackLoadResult r;
        r.errors.push_back({path, "", "E_JSON", "cannot open the file"});
        return r;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // Tested before parsing, so the JSON reader is never given more than 4 MiB (4194304 bytes). A
    // file of exactly that size is still accepted.
    if (text.size() > 4u * 1024u * 1024u) {
        TrackLoadResult r;
        r.errors.push_back({path, "", "E_JSON", fmt::format("file is {} bytes; a track file is at most 4 MiB", text.size())});
        return r;
    }
    // `text` stays alive until Parse returns, which the string_view parameter requires.
    return Parse(text, path);
}

std::string TrackLoader::DataDir() { return GameDataDir().string(); }

namespace {
// The position in the array is the level number, so the order must agree with the "level" each
// file states; LoadLevel refuses a mismatch. The bounds 0..8 in LevelFile, ShippedFiles and Parse
// follow from its nine entries.
const char* const kLevelIds[9] = {"coast", "forest", "canyon", "city", "snow", "stadium", "docks", "volcano", "arena"};
}

std::string TrackLoader::LevelFile(int level, const std::string& dataDir) {
    // An empty path is the signal for "no such level", and LoadLevel tests for it. Otherwise level
    // 3 with data directory "d" gives "d/tracks/city.json".
    if (level < 0 || level > 8) return {};
    return dataDir + "/tracks/" + kLevelIds[level] + ".json";
}

// Lists the paths in level order, so the index in the result equals the level number. The files
// are not opened or looked for.
std::vector<std::string> TrackLoader::ShippedFiles(const std::string& dataDir) {
    std::vector<std::string> out;
    for (int l = 0; l <= 8; ++l) out.push_back(LevelFile(l, dataDir));
    return out;
}

// Loads by level number and logs failures, unlike LoadFile, which leaves reporting to its caller.
// The errors are also returned in the result.
TrackLoadResult TrackLoader::LoadLevel(int level, const std::string& dataDir) {
    const std::string path = LevelFile(level, dataDir);
    if (path.empty()) {
        TrackLoadResult r;
        r.errors.push_back({"(no file)", "", "E_SCHEMA", fmt::format("level {} is outside 0..8", level)});
        Log::Error("track refused: {}", r.message());
        return r;
    }
    TrackLoadResult r = LoadFile(path);
    // ok() is asked first because the track pointer is set only on success. The check catches a
    // file copied or renamed under another level's name.
    if (r.ok() && r.track->level != level) {
        r.errors.push_back({path, "/level", "E_SCHEMA",
                            fmt::format("file states level {} but is the file of level {}", r.track->level, level)});
        // Drops the track along with adding the error, so this failure looks to the caller like
        // any other: errors and no track.
        r.track.reset();
    }
    if (!r.ok()) {
        // The menu's level list and the race both load a level: its problems are listed once a run.
        static std::mutex mutex;
        // Keyed by the complete message and kept until the program ends. If a file is edited and
        // then fails in a different way, the text differs and it is logged again.
        static std::set<std::string> reported;
        std::string message = r.message();
        bool first = false;
        {
            // The lock covers just the insertion into the shared set; insert() reports whether the
            // text was new. Logging happens after the lock is released, so other threads do not
            // wait for it.
            const std::lock_guard lock(mutex);
            first = reported.insert(message).second;
        }
        if (first) Log::Error("track refused ({} problem{}):\n{}", r.errors.size(), r.errors.size() == 1 ? "" : "s", message);
    }
    return r;
}

}  // namespace lap::content
