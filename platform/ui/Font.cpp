/*
 * Turns text into cached glyph bitmaps packed in one shared atlas image, and answers metric,
 * kerning and width questions about them. A request first resolves its face to one that loaded,
 * then looks in a cache; on a miss, FreeType renders the glyph, the shelf packer finds room for it
 * and the coverage is copied in. Packing can grow or clear the atlas, which changes the generation
 * and retires the old image. Face size and packing position are shared state, so each FreeType
 * query sets the size first.
 */
#include "platform/ui/Font.h"

#include "platform/core/DataPath.h"
#include "platform/core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace lap::ui {

namespace {
constexpr int kAtlasStart = 1024;
constexpr int kAtlasMax = 4096;
constexpr int kPad = 2;
constexpr int kWhite = 4;  // white block edge, px
constexpr int kMaxPixelSize = 1024;
constexpr int kMaxOutline = 64;

const char* kFaceFiles[kFontFaceCount] = {
    "DejaVuSans.ttf",
    "DejaVuSans-Bold.ttf",
    "DejaVuSansCondensed-Bold.ttf",
    "DejaVuSansCondensed-BoldOblique.ttf",
};

// Packs the cache key into separate bit fields: code point in bits 0-20, outline from bit 22,
// pixel size from bit 29, face from bit 40. The clamps to 1024 px and 64 px of outline keep each
// value inside its field, so raising those limits means checking the shifts.
uint64_t glyphKey(int face, int px, int outline, char32_t cp) {
    return (static_cast<uint64_t>(face) << 40) | (static_cast<uint64_t>(px) << 29) |
           (static_cast<uint64_t>(outline) << 22) | static_cast<uint64_t>(cp & 0x1FFFFF);
}
}  // namespace

// Needs i < s.size() on entry and moves i forward by at least one byte, so a decoding loop ends on
// malformed text too. Example: E2 82 AC starts with 2, becomes 0x82, then 0x20AC, and i advances
// by 3.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {  // cut short at the end
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = byte(i + static_cast<size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            // Stops at the offending byte without consuming it, since it may start a valid
            // character of its own.
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

struct FontLibrary::Impl {
    FT_Library lib = nullptr;
    FT_Stroker stroker = nullptr;
    struct Slot {
        FT_Face face = nullptr;
        // Pixel size last set on the face; 0 until the first request.
        int size = 0;
    };
    std::array<Slot, kFontFaceCount> slots{};
    // Growing keeps these entries, because their pixel rects still hold. Clearing the atlas must
    // empty the map as well.
    std::unordered_map<uint64_t, GlyphInfo> glyphs;
    std::unordered_map<uint64_t, FontMetrics> metrics;
    std::shared_ptr<Image> atlas;
    // Atlases replaced while a draw list was being built: text already in that list points at
    // them, so they live until the next list starts (ReleaseRetiredAtlases).
    std::vector<std::shared_ptr<Image>> retired;
    // Packing cursor: the next free x on the current shelf, the shelf's top row, and the height of
    // its tallest bitmap so far.
    int shelfX = 0, shelfY = 0, shelfH = 0;
    int resets = 0;
    uint64_t generation = 0;  // bumped whenever glyphs may have moved (cleared or grown atlas)
    bool warnedFull = false;
    GlyphInfo invalid;

    // Faces and the stroker go before the library, because FT_Done_FreeType frees what they depend
    // on.
    ~Impl() {
        for (auto& s : slots)
            if (s.face) FT_Done_Face(s.face);
        if (stroker) FT_Stroker_Done(stroker);
        if (lib) FT_Done_FreeType(lib);
    }

    // The loaded face for a requested one: condensed faces fall back to bold, bold to regular.
    int resolve(FontFace f) const {
        int i = static_cast<int>(f);
        while (i >= 0) {
            if (slots[static_cast<size_t>(i)].face != nullptr) return i;
            // A missing face 3 tries 1, then 0, then gives -1; one condensed face never stands in
            // for the other.
            i = (i >= 2) ? 1 : i - 1;
        }
        return -1;
    }

    // The size belongs to the face and stays until changed, so metrics, glyph loads and kerning
    // call this before reading scaled values. A failure leaves the recorded size as it was.
    bool setSize(int slot, int px) {
        Slot& s = slots[static_cast<size_t>(slot)];
        if (s.size == px) return true;
        if (FT_Set_Pixel_Sizes(s.face, 0, static_cast<FT_UInt>(px)) != 0) return false;
        s.size = px;
        return true;
    }

    // Starts an empty atlas with the white block in its corner. Cached glyphs are left to the
    // caller, who must drop them, or their rects would point at blank pixels.
    void resetAtlas(int size) {
        ++generation;
        if (atlas) retired.push_back(atlas);
        atlas = std::make_shared<Image>(size, size, Color::clear());
        for (int y = 0; y < kWhite; ++y)
            for (int x = 0; x < kWhite; ++x) atlas->set(x, y, 0xFFFFFFFFu);
        // Packing begins right of the white block, at x = 6 with a shelf 4 px high, so no glyph
        // overwrites it.
        shelfX = kWhite + kPad;
        shelfY = 0;
        shelfH = kWhite;
        atlas->touch();
    }

    void grow() {
        ++generation;
        const int old = atlas->width();
        auto bigger = std::make_shared<Image>(old * 2, old * 2, Color::clear());
        // Copies row by row because the new rows are twice as long. Each pixel keeps its x and y,
        // so the packing cursor carries on unchanged, but normalised texture coordinates halve,
        // hence the new generation.
        for (int y = 0; y < old; ++y)
            std::memcpy(bigger->data() + static_cast<size_t>(y) * bigger->width(), atlas->data() + static_cast<size_t>(y) * old,
                        static_cast<size_t>(old) * 4);
        retired.push_back(std::move(atlas));
        atlas = std::move(bigger);
        atlas->touch();
    }

    // Finds room for a w x h bitmap; grows or, at the largest size, clears the atlas.
    bool place(int w, int h, int& outX, int& outY) {
        // Two growths, one clear and the final placement normally need four passes; the limit
        // stops a bitmap that fails even in a cleared atlas from looping forever.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int W = atlas->width(), H = atlas->height();
            if (w + 2 * kPad > W || h + 2 * kPad > H) {
                if (W < kAtlasMax) {
                    grow();
                    continue;
                }
                return false;  // a single glyph larger than the largest atlas
            }
            // Opens a new shelf below the tallest bitmap of this one. Example: in a 1024 px atlas,
            // x = 1000 and w = 30 need 1032, so the glyph wraps to the next shelf.
            if (shelfX + w + kPad > W) {
                shelfY += shelfH + kPad;
                shelfX = kPad;
                shelfH = 0;
            }
            if (shelfY + h + kPad > H) {
                if (W < kAtlasMax) {
                    grow();
                    continue;
                }
                // Full at the largest size: start again (callers re-request what they need).
                ++resets;
                if (!warnedFull) {
                    warnedFull = true;
                    Log::Warn("UI glyph atlas full at {}x{}; clearing it", W, H);
                }
                // Ends every GlyphInfo reference handed out earlier, so callers must not hold one
                // across another Glyph call.
                glyphs.clear();
                resetAtlas(W);
                continue;
            }
            outX = shelfX;
            outY = shelfY;
            shelfX += w + kPad;
            shelfH = std::max(shelfH, h);
            return true;
        }
        return false;
    }

    void blit(const FT_Bitmap& bm, int x0, int y0) {
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        const int pitch = bm.pitch;
        for (int y = 0; y < h; ++y) {
            // With a negative pitch the rows are read from the far end of the buffer, so the atlas
            // still receives the top row first.
            const unsigned char* row = pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * pitch
                                                  : bm.buffer + static_cast<ptrdiff_t>(h - 1 - y) * (-pitch);
            uint32_t* dst = atlas->data() + static_cast<size_t>(y0 + y) * atlas->width() + x0;
            for (int x = 0; x < w; ++x) {
                uint32_t a = row[x];
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO) a = (row[x >> 3] & (0x80 >> (x & 7))) ? 255u : 0u;
                // Repeats the coverage in all four channels: 0x80 becomes 0x80808080, half-covered
                // premultiplied white.
                dst[x] = a | (a << 8) | (a << 16) | (a << 24);
            }
        }
    }
};

std::string FontLibrary::DefaultFontDir() { return (GameDataDir() / "fonts").string(); }

FontLibrary::FontLibrary(std::string fontDir) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    // Comes before FreeType starts, so atlas() and the white block work even when no font can be
    // used.
    m.resetAtlas(kAtlasStart);
    if (FT_Init_FreeType(&m.lib) != 0) {
        m.lib = nullptr;
        Log::Error("UI fonts: FreeType did not start; text will not be drawn");
        return;
    }
    FT_Stroker_New(m.lib, &m.stroker);
    if (!fontDir.empty() && fontDir.back() != '/') fontDir += '/';
    int loaded = 0;
    for (int i = 0; i < kFontFaceCount; ++i) {
        const std::string path = fontDir + kFaceFiles[i];
        FT_Face face = nullptr;
        if (FT_New_Face(m.lib, path.c_str(), 0, &face) == 0) {
            m.slots[static_cast<size_t>(i)].face = face;
            ++loaded;
        } else if (i < 2) {
            Log::Error("UI fonts: cannot load {}", path);
        }
    }
    if (loaded == 0) Log::Error("UI fonts: no face loaded from {}; text will not be drawn", fontDir);
}

FontLibrary::~FontLibrary() = default;

bool FontLibrary::hasFace(FontFace face) const { return impl_->resolve(face) >= 0; }

FontMetrics FontLibrary::Metrics(FontFace face, int px) {
    Impl& m = *impl_;
    px = std::clamp(px, 1, kMaxPixelSize);
    const int slot = m.resolve(face);
    if (slot < 0) return {};
    // Keyed by the resolved slot, so a face that fell back shares its entry with the face it fell
    // back to.
    const uint64_t key = glyphKey(slot, px, 0, 0x1FFFFF);
    if (auto it = m.metrics.find(key); it != m.metrics.end()) return it->second;
    FontMetrics fm;
    if (m.setSize(slot, px)) {
        const FT_Size_Metrics& sm = m.slots[static_cast<size_t>(slot)].face->size->metrics;
        fm.ascender = static_cast<float>(sm.ascender) / 64.0f;
        // FreeType gives the descender as negative 1/64 px, so -448 becomes 7 px below the
        // baseline.
        fm.descender = static_cast<float>(-sm.descender) / 64.0f;
        fm.lineHeight = static_cast<float>(sm.height) / 64.0f;
        // Rasterises 'H' into the atlas as a side effect, so asking for metrics can itself grow or
        // clear it.
        const GlyphInfo& h = Glyph(face, px, U'H');
        fm.capHeight = h.valid ? static_cast<float>(h.top) : fm.ascender * 0.73f;
    }
    m.metrics.emplace(key, fm);
    return fm;
}

const GlyphInfo& FontLibrary::Glyph(FontFace face, int px, char32_t cp, int outlinePx) {
    Impl& m = *impl_;
    px = std::clamp(px, 1, kMaxPixelSize);
    outlinePx = std::clamp(outlinePx, 0, kMaxOutline);
    const int slot = m.resolve(face);
    if (slot < 0) return m.invalid;
    const uint64_t key = glyphKey(slot, px, outlinePx, cp);
    if (auto it = m.glyphs.find(key); it != m.glyphs.end()) return it->second;

    GlyphInfo info;
    FT_Face f = m.slots[static_cast<size_t>(slot)].face;
    // Failures are cached too, as entries with valid = false, so a bad glyph isn't tried again on
    // each draw.
    if (!m.setSize(slot, px)) return m.glyphs.emplace(key, info).first->second;
    FT_UInt gi = FT_Get_Char_Index(f, static_cast<FT_ULong>(cp));
    if (gi == 0 && cp != U'?') gi = FT_Get_Char_Index(f, '?');
    if (FT_Load_Glyph(f, gi, FT_LOAD_TARGET_LIGHT) != 0) return m.glyphs.emplace(key, info).first->second;
    info.advance = static_cast<float>(f->glyph->advance.x) / 64.0f;

    FT_Glyph stroked = nullptr;
    const FT_Bitmap* bm = nullptr;
    if (outlinePx == 0) {
        if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return m.glyphs.emplace(key, info).first->second;
        bm = &f->glyph->bitmap;
        info.left = f->glyph->bitmap_left;
        info.top = f->glyph->bitmap_top;
    } else {
        if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE || m.stroker == nullptr || FT_Get_Glyph(f->glyph, &stroked) != 0)
            return m.glyphs.emplace(key, info).first->second;
        // The stroker radius is in 1/64 px: an outline of 2 px passes 128.
        FT_Stroker_Set(m.stroker, static_cast<FT_Fixed>(outlinePx) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        if (FT_Glyph_StrokeBorder(&stroked, m.stroker, 0, 1) != 0 || FT_Glyph_To_Bitmap(&stroked, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
            FT_Done_Glyph(stroked);
            return m.glyphs.emplace(key, info).first->second;
        }
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(stroked);
        bm = &bg->bitmap;
        info.left = bg->left;
        info.top = bg->top;
    }
    info.width = static_cast<int>(bm->width);
    info.height = static_cast<int>(bm->rows);
    info.valid = true;
    // A space has no bitmap; it takes no atlas room but stays valid for its advance.
    if (info.width > 0 && info.height > 0) {
        int x = 0, y = 0;
        if (m.place(info.width, info.height, x, y)) {
            m.blit(*bm, x, y);
            m.atlas->touch();
            info.atlasRect = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(info.width),
                                  static_cast<float>(info.height));
        } else {
            info.valid = false;
            Log::Warn("UI glyph U+{:04X} at {} px does not fit the glyph atlas", static_cast<uint32_t>(cp), px);
        }
    }
    if (stroked) FT_Done_Glyph(stroked);
    // Inserted only after place(), which may clear the map and would take an earlier entry with
    // it.
    return m.glyphs.emplace(key, info).first->second;
}

float FontLibrary::Kerning(FontFace face, int px, char32_t left, char32_t right) {
    Impl& m = *impl_;
    px = std::clamp(px, 1, kMaxPixelSize);
    const int slot = m.resolve(face);
    if (slot < 0) return 0.0f;
    FT_Face f = m.slots[static_cast<size_t>(slot)].face;
    if (!FT_HAS_KERNING(f) || !m.setSize(slot, px)) return 0.0f;
    FT_Vector d{0, 0};
    const FT_UInt a = FT_Get_Char_Index(f, static_cast<FT_ULong>(left));
    const FT_UInt b = FT_Get_Char_Index(f, static_cast<FT_ULong>(right));
    if (a == 0 || b == 0 || FT_Get_Kerning(f, a, b, FT_KERNING_DEFAULT, &d) != 0) return 0.0f;
    return static_cast<float>(d.x) / 64.0f;
}

float FontLibrary::MeasureLine(FontFace face, int px, std::string_view utf8, float tracking) {
    float w = 0.0f;
    char32_t prev = 0;
    size_t i = 0;
    bool any = false;
    while (i < utf8.size()) {
        const char32_t cp = DecodeUtf8(utf8, i);
        if (cp == U'\n') break;
        const GlyphInfo& g = Glyph(face, px, cp);
        if (prev != 0) w += Kerning(face, px, prev, cp);
        w += g.advance;
        // Tracking goes between glyphs, not after the last: three glyphs at 20 px with 0.05
        // tracking add 2 px.
        if (any) w += tracking * static_cast<float>(px);
        any = true;
        prev = cp;
    }
    return w;
}

const std::shared_ptr<Image>& FontLibrary::atlas() const { return impl_->atlas; }

Rect FontLibrary::whiteRect() const { return {0.0f, 0.0f, static_cast<float>(kWhite), static_cast<float>(kWhite)}; }

int FontLibrary::atlasResets() const { return impl_->resets; }

uint64_t FontLibrary::atlasGeneration() const { return impl_->generation; }

void FontLibrary::ReleaseRetiredAtlases() { impl_->retired.clear(); }

void FontLibrary::ClearCache() {
    // Emptied before the reset so no entry outlives its pixels. The atlas keeps its present size,
    // and the replaced image stays retired until released.
    impl_->glyphs.clear();
    impl_->metrics.clear();
    impl_->resetAtlas(impl_->atlas->width());
}

}  // namespace lap::ui
