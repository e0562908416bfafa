/*
 * Turns a JSON text into the settings and creatives for house ads, or falls back to the built-in
 * set. Loading reads the whole file into a string and hands it to the parser, which fills a fresh
 * config field by field and stops at the first error. A rejected document contributes nothing: the
 * result is then the complete built-in config plus a message naming the source and the cause. On
 * success the message is empty. Callers therefore get a usable config either way and can log the
 * message.
 */
#include "content/outreach/Outreach.h"

#include "game/menu/MainMenu.h"
#include "platform/core/DataPath.h"
#include "platform/services/UrlCheck.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace lap::outreach {

namespace {

using json = nlohmann::json;

// "#RRGGBB" or "#RRGGBBAA".
bool parseColor(const std::string& s, Color& out) {
    // The length test also bounds the number of digits to eight, so the 32-bit accumulator below
    // cannot overflow. On any failure `out` keeps its earlier value.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    uint32_t v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    // With eight digits the alpha is the low byte: "#FF6A1F80" gives v = 0xFF6A1F80, so the colour
    // is 0xFF6A1F and the alpha 128 / 255, about 0.5.
    if (s.size() == 7) out = Color::Hex(v);
    else out = Color::Hex(v >> 8, static_cast<float>(v & 0xFF) / 255.0f);
    return true;
}

// The error text for a creative's pattern repeats these four names, so the two must change
// together.
bool knownPattern(const std::string& p) { return p == "stripes" || p == "chevrons" || p == "rings" || p == "checker"; }

// Reads `doc` into `c`; returns an error naming the field, or "".
std::string read(const json& doc, HouseAdsConfig& c) {
    // Fields are written to `c` as they are met, so an error can leave it half filled; the caller
    // must drop it then.
    if (!doc.is_object()) return "the top level must be an object";
    // Both bounds are inclusive. `out` is assigned before the range test, so it may be used only
    // when the returned string is empty.
    const auto number = [&](const json& v, const std::string& field, double lo, double hi, double& out) -> std::string {
        if (!v.is_number()) return "field \"" + field + "\" must be a number";
        out = v.get<double>();
        if (!(out >= lo && out <= hi)) return "field \"" + field + "\" must be from " + fmt::format("{}", lo) + " to " + fmt::format("{}", hi);
        return {};
    };
    const auto text = [&](const json& v, const std::string& field, std::string& out) -> std::string {
        // The type is tested first because get<std::string>() throws on any other JSON type, and
        // errors here travel as returned strings.
        if (!v.is_string()) return "field \"" + field + "\" must be a string";
        out = v.get<std::string>();
        return {};
    };
    bool sawCreatives = false;
    for (const auto& [key, v] : doc.items()) {
        // Keys that start with an underscore are skipped at each level, which lets the file carry
        // notes. Any other unrecognised key is an error, so a misspelt setting is reported rather
        // than ignored.
        if (!key.empty() && key[0] == '_') continue;
        double d = 0;
        std::string e;
        if (key == "loadSeconds") {
            if (!(e = number(v, key, 0.0, 10.0, d)).empty()) return e;
            c.loadSeconds = static_cast<float>(d);
        } else if (key == "interstitialCloseSeconds") {
            if (!(e = number(v, key, 0.0, 30.0, d)).empty()) return e;
            c.interstitialCloseSeconds = static_cast<float>(d);
        } else if (key == "consentRequired") {
            if (!v.is_boolean()) return "field \"consentRequired\" must be true or false";
            c.consentRequired = v.get<bool>();
        } else if (key == "bannerHeight") {
            if (!(e = number(v, key, 50.0, 300.0, d)).empty()) return e;
            // The range was checked on the double, so the cast fits; a fraction is cut off, 90.7
            // becoming 90.
            c.bannerHeight = static_cast<int>(d);
        } else if (key == "reward") {
            if (!v.is_object()) return "field \"reward\" must be an object";
            for (const auto& [rk, rv] : v.items()) {
                if (rk == "amount") {
                    if (!(e = number(rv, "reward.amount", 0.0, 1e9, d)).empty()) return e;
                    c.reward.amount = d;
                } else if (rk == "type") {
                    if (!(e = text(rv, "reward.type", c.reward.type)).empty()) return e;
                } else if (rk.empty() || rk[0] != '_') {
                    return "unknown field \"reward." + rk + "\"";
                }
            }
        } else if (key == "placements") {
            if (!v.is_array()) return "field \"placements\" must be an array";
            // A list in the file replaces the built-in placements seeded by the caller. Leaving
            // the key out keeps them, while an empty array leaves none.
            c.fallbackPlacements.clear();
            std::set<std::string> ids;
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = "placements[" + std::to_string(i) + "]";
                const json& p = v[i];
                // Presence must be settled before the lookups below, since operator[] on a const
                // json object requires the key to exist.
                if (!p.is_object() || !p.contains("id") || !p.contains("format")) return "field \"" + at + "\" needs an id and a format";
                HousePlacement hp;
                if (!(e = text(p["id"], at + ".id", hp.id)).empty()) return e;
                std::string f;
                if (!(e = text(p["format"], at + ".format", f)).empty()) return e;
                if (hp.id.empty() || !ids.insert(hp.id).second) return "field \"" + at + ".id\" is empty or used twice";
                // Banner is a known format name but is refused for a placement, though creatives
                // may list it. The format is compared only after the name has parsed.
                if (!AdFormatFromName(f, &hp.format) || hp.format == AdFormat::Banner)
                    return "field \"" + at + ".format\" must be \"interstitial\" or \"rewarded\"";
                c.fallbackPlacements.push_back(hp);
            }
        } else if (key == "creatives") {
            if (!v.is_array()) return "field \"creatives\" must be an array";
            sawCreatives = true;
            c.creatives.clear();
            std::set<std::string> ids;
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = "creatives[" + std::to_string(i) + "]";
                const json& cr = v[i];
                if (!cr.is_object()) return "field \"" + at + "\" must be an object";
                HouseCreative h;
                for (const auto& [ck, cv] : cr.items()) {
                    const std::string f = at + "." + ck;
                    if (ck == "id" || ck == "headline" || ck == "body" || ck == "callToAction" || ck == "pattern" || ck == "link") {
                        std::string s;
                        if (!(e = text(cv, f, s)).empty()) return e;
                        (ck == "id" ? h.id : ck == "headline" ? h.headline : ck == "body" ? h.body
                                           : ck == "callToAction" ? h.callToAction : ck == "pattern" ? h.pattern : h.link) = s;
                    } else if (ck == "background" || ck == "backgroundEnd" || ck == "accent" || ck == "ink") {
                        std::string s;
                        if (!(e = text(cv, f, s)).empty()) return e;
                        // Binds to the chosen member so that parseColor writes straight into the
                        // creative; a colour left out keeps the default of HouseCreative.
                        Color& col = ck == "background" ? h.background : ck == "backgroundEnd" ? h.backgroundEnd : ck == "accent" ? h.accent : h.ink;
                        if (!parseColor(s, col)) return "field \"" + f + "\" must be a colour like \"#FF6A1F\"";
                    } else if (ck == "formats") {
                        if (!cv.is_array() || cv.empty()) return "field \"" + f + "\" must be a list of formats";
                        for (const json& fv : cv) {
                            AdFormat af;
                            if (!fv.is_string() || !AdFormatFromName(fv.get<std::string>(), &af))
                                return "field \"" + f + "\" holds an unknown format (banner, interstitial or rewarded)";
                            h.formats.push_back(af);
                        }
                    } else if (ck == "videoSeconds") {
                        if (!(e = number(cv, f, 1.0, 120.0, d)).empty()) return e;
                        h.videoSeconds = static_cast<float>(d);
                    } else if (ck.empty() || ck[0] != '_') {
                        return "unknown field \"" + f + "\"";
                    }
                }
                // Required fields are checked after the loop because keys may come in any order
                // and one that is absent never reaches a branch. Ids need to be unique among
                // creatives only, as placements have their own set.
                if (h.id.empty() || !ids.insert(h.id).second) return "field \"" + at + ".id\" is empty or used twice";
                if (h.formats.empty()) return "field \"" + at + ".formats\" is missing";
                if (h.headline.empty()) return "field \"" + at + ".headline\" is missing";
                if (!knownPattern(h.pattern)) return "field \"" + at + ".pattern\" must be stripes, chevrons, rings or checker";
                // A link with the game scheme is checked by the part after it, for instance
                // "garage", against the places the menu knows. Other links must pass the http(s)
                // check, and an empty link is accepted.
                if (std::string_view(h.link).starts_with(HouseAds::kGameLinkScheme)) {
                    if (!game::MainMenu::KnowsPlace(std::string_view(h.link).substr(HouseAds::kGameLinkScheme.size())))
                        return "field \"" + at + ".link\" names no place of the game (garage, levels, hard, freestyle)";
                } else if (!h.link.empty() && !CheckHttpLink(h.link)) {
                    return "field \"" + at + ".link\" is not an http(s) link nor a game: place";
                }
                c.creatives.push_back(std::move(h));
            }
        } else {
            return "unknown field \"" + key + "\"";
        }
    }
    // The flag tells a file without the key from one that supplied a list, so creatives already
    // present in `c` cannot stand in for it.
    if (!sawCreatives || c.creatives.empty()) return "there are no creatives";
    return {};
}

}  // namespace

std::filesystem::path DefaultHouseAdsFile() { return GameDataDir() / "ads" / "house_ads.json"; }

HouseAdsLoad ParseHouseAdsConfig(std::string_view text, std::string_view fileForMessages) {
    const std::string where = "house ads '" + std::string(fileForMessages) + "': ";
    // With exceptions off, malformed JSON comes back as a discarded value, which must be tested
    // before the document is read.
    const json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return {HouseAdsConfig::BuiltIn(), where + "not valid JSON; using the built-in promotions"};
    HouseAdsConfig c;
    // Seeded before reading so that a file without "placements" still has some.
    c.fallbackPlacements = HouseAdsConfig::BuiltIn().fallbackPlacements;
    if (std::string e = read(doc, c); !e.empty()) return {HouseAdsConfig::BuiltIn(), where + e + "; using the built-in promotions"};
    return {std::move(c), {}};
}

HouseAdsLoad LoadHouseAdsConfig(const std::filesystem::path& file) {
    // Binary mode hands the bytes to the parser without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) return {HouseAdsConfig::BuiltIn(), "cannot read house ads '" + file.string() + "'; using the built-in promotions"};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ParseHouseAdsConfig(ss.str(), file.string());
}

}  // namespace lap::outreach
