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
constexpr int kIdleLists = 300;  // draw lists (five seconds at 60 frames a second) after which a glyph may go
constexpr int kAtlasMax = 2048;  // 4 MiB of coverage; past that, glyphs not drawn lately go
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
    struct Entry {
        GlyphInfo info;
        uint64_t lastUsed = 0;  // draw list that last asked for it
    };
    std::unordered_map<uint64_t, Entry> glyphs;
    std::unordered_map<uint64_t, FontMetrics> metrics;
    std::shared_ptr<Image> atlas;
    // Atlases replaced while a draw list was being built: text already in that list points at
    // them, so they live until the next list starts (ReleaseRetiredAtlases).
    std::vector<std::shared_ptr<Image>> retired;
    // Rows of glyphs, top to bottom. A glyph goes on the row nearest its height, so the tall
    // countdown digits and the small HUD text do not share rows (a shared row is as tall as its
    // tallest glyph, and the space above each small glyph is lost); only the last row grows.
    struct Shelf {
        int y = 0, h = 0, x = 0;  // top, height, next free x
    };
    std::vector<Shelf> shelves;
    int resets = 0;
    uint64_t generation = 0;  // bumped whenever glyphs may have moved (repacked or grown atlas)
    uint64_t drawList = 1;    // counts draw lists (ReleaseRetiredAtlases)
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

    // A fresh, empty atlas of `size` with the white block; the old one is retired.
    void newAtlas(int size) {
        ++generation;
        if (atlas) retired.push_back(atlas);
        atlas = std::make_shared<Image>(size, size, PixelFormat::Coverage8);
        for (int y = 0; y < kWhite; ++y) std::memset(atlas->coverage() + static_cast<size_t>(y) * size, 255, kWhite);
        shelves.assign(1, Shelf{0, kWhite, kWhite + kPad});
        atlas->touch();
    }

    // Room for a w x h bitmap on the shelves, or false: the row whose height wastes least of all
    // that take it (a row takes glyphs from three quarters of its height up; the last row may
    // grow by a quarter), else a new row below the last.
    bool fit(int w, int h, int& outX, int& outY) {
        const int W = atlas->width(), H = atlas->height();
        Shelf* best = nullptr;
        int bestWaste = 0;
        for (Shelf& s : shelves) {
            if (s.x + w + kPad > W) continue;
            const bool last = &s == &shelves.back();
            const int tall = std::max(s.h, h);
            if (h * 4 < s.h * 3 || (h > s.h && (!last || h * 4 > s.h * 5 || s.y + h + kPad > H))) continue;
            const int waste = tall - h;
            if (best == nullptr || waste < bestWaste) {
                best = &s;
                bestWaste = waste;
            }
        }
        if (best == nullptr) {
            const Shelf& last = shelves.back();
            const int y = last.y + last.h + kPad;
            if (kPad + w + kPad > W || y + h + kPad > H) return false;
            shelves.push_back(Shelf{y, h, kPad});
            best = &shelves.back();
        }
        outX = best->x;
        outY = best->y;
        best->x += w + kPad;
        best->h = std::max(best->h, h);
        return true;
    }

    void copyRect(const Image& from, const Rect& r, int toX, int toY) {
        const int fx = static_cast<int>(r.x), fy = static_cast<int>(r.y), w = static_cast<int>(r.width);
        for (int y = 0; y < static_cast<int>(r.height); ++y)
            std::memcpy(atlas->coverage() + static_cast<size_t>(toY + y) * atlas->width() + toX,
                        from.coverage() + static_cast<size_t>(fy + y) * from.width() + fx, static_cast<size_t>(w));
    }

    // The largest atlas is full: repack into a fresh one the glyphs asked for in the last
    // `window` draw lists (this list's first), dropping the rest. Glyphs of this list are placed
    // first, so they survive whenever they fit at all. Quads already built this list point at
    // the retired atlas, whose pixels stay until the next list. False when nothing was dropped
    // (no room can be made).
    bool evict(uint64_t window) {
        placed.clear();
        for (auto& [key, e] : glyphs)
            if (e.info.valid && e.info.width > 0 && e.info.height > 0)
                placed.push_back({key, &e, e.lastUsed + window > drawList});
        const bool dropsSome = std::any_of(placed.begin(), placed.end(), [](const Placed& p) { return !p.keep; });
        if (!dropsSome) return false;
        // Newest first, then tall before short (shelves waste less).
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            if (a.keep != b.keep) return a.keep;
            if (a.entry->lastUsed != b.entry->lastUsed) return a.entry->lastUsed > b.entry->lastUsed;
            if (a.entry->info.height != b.entry->info.height) return a.entry->info.height > b.entry->info.height;
            return a.key < b.key;
        });
        const std::shared_ptr<Image> old = atlas;
        newAtlas(old->width());
        for (Placed& p : placed) {
            GlyphInfo& g = p.entry->info;
            int x = 0, y = 0;
            if (p.keep && fit(g.width, g.height, x, y)) {
                copyRect(*old, g.atlasRect, x, y);
                g.atlasRect = Rect(static_cast<float>(x), static_cast<float>(y), g.atlasRect.width, g.atlasRect.height);
                atlas->touch(PixelRect{x, y, g.width, g.height});
            } else {
                glyphs.erase(p.key);
            }
        }
        ++resets;
        return true;
    }
    struct Placed {
        uint64_t key;
        Entry* entry;
        bool keep;
    };
    std::vector<Placed> placed;  // scratch of evict()

    // Finds room for a w x h bitmap: grows the atlas up to its largest size, then evicts glyphs
    // not drawn lately.
    bool place(int w, int h, int& outX, int& outY) {
        if (w + 2 * kPad > kAtlasMax || h + 2 * kPad > kAtlasMax) return false;  // larger than any atlas
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (fit(w, h, outX, outY)) return true;
            const int W = atlas->width();
            if (W < kAtlasMax || atlas->height() < kAtlasMax) {
                // Glyphs long out of use (the countdown's big digits, once the race is on) make
                // room before the atlas doubles for good.
                if (evict(kIdleLists)) continue;
                grow();
                continue;
            }
            if (!warnedFull) {
                warnedFull = true;
                Log::Warn("UI glyph atlas full at {}x{}; evicting glyphs not drawn lately", W, atlas->height());
            }
            // Keep what was drawn in the last second or so, then only this list's glyphs, then
            // nothing of what is placed (this list is painted again: UiSystem watches resets).
            if (evict(60) || evict(1) || evict(0)) continue;
            return false;
        }
        return false;
    }

    // Twice the height first, then twice the width: 1024x1024, 1024x2048, 2048x2048. Placed
    // glyphs keep their texels (rows are copied), so only UVs move.
    void grow() {
        ++generation;
        const int W = atlas->width(), H = atlas->height();
        const int nw = H > W ? W * 2 : W, nh = H > W ? H : H * 2;
        auto bigger = std::make_shared<Image>(nw, nh, PixelFormat::Coverage8);
        for (int y = 0; y < H; ++y)
            std::memcpy(bigger->coverage() + static_cast<size_t>(y) * nw, atlas->coverage() + static_cast<size_t>(y) * W,
                        static_cast<size_t>(W));
        retired.push_back(std::move(atlas));
        atlas = std::move(bigger);
        atlas->touch();
    }

    void blit(const FT_Bitmap& bm, int x0, int y0) {
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        const int pitch = bm.pitch;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * pitch
                                                  : bm.buffer + static_cast<ptrdiff_t>(h - 1 - y) * (-pitch);
            uint8_t* dst = atlas->coverage() + static_cast<size_t>(y0 + y) * atlas->width() + x0;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                for (int x = 0; x < w; ++x) dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else {
                std::memcpy(dst, row, static_cast<size_t>(w));
            }
        }
        atlas->touch(PixelRect{x0, y0, w, h});
    }
};

std::string FontLibrary::DefaultFontDir() { return (GameDataDir() / "fonts").string(); }

FontLibrary::FontLibrary(std::string fontDir) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.newAtlas(kAtlasStart);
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
    if (auto it = m.glyphs.find(key); it != m.glyphs.end()) {
        it->second.lastUsed = m.drawList;
        return it->second.info;
    }
    const auto remember = [&](const GlyphInfo& g) -> const GlyphInfo& {
        return m.glyphs.insert_or_assign(key, Impl::Entry{g, m.drawList}).first->second.info;
    };

    GlyphInfo info;
    FT_Face f = m.slots[static_cast<size_t>(slot)].face;
    if (!m.setSize(slot, px)) return remember(info);
    FT_UInt gi = FT_Get_Char_Index(f, static_cast<FT_ULong>(cp));
    if (gi == 0 && cp != U'?') gi = FT_Get_Char_Index(f, '?');
    if (FT_Load_Glyph(f, gi, FT_LOAD_TARGET_LIGHT) != 0) return remember(info);
    info.advance = static_cast<float>(f->glyph->advance.x) / 64.0f;

    FT_Glyph stroked = nullptr;
    const FT_Bitmap* bm = nullptr;
    if (outlinePx == 0) {
        if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return remember(info);
        bm = &f->glyph->bitmap;
        info.left = f->glyph->bitmap_left;
        info.top = f->glyph->bitmap_top;
    } else {
        if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE || m.stroker == nullptr || FT_Get_Glyph(f->glyph, &stroked) != 0)
            return remember(info);
        FT_Stroker_Set(m.stroker, static_cast<FT_Fixed>(outlinePx) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        if (FT_Glyph_StrokeBorder(&stroked, m.stroker, 0, 1) != 0 || FT_Glyph_To_Bitmap(&stroked, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
            FT_Done_Glyph(stroked);
            return remember(info);
        }
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(stroked);
        bm = &bg->bitmap;
        info.left = bg->left;
        info.top = bg->top;
    }
    info.width = static_cast<int>(bm->width);
    info.height = static_cast<int>(bm->rows);
    info.valid = true;
    if (info.width > 0 && info.height > 0) {
        int x = 0, y = 0;
        if (m.place(info.width, info.height, x, y)) {
            m.blit(*bm, x, y);
            info.atlasRect = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(info.width),
                                  static_cast<float>(info.height));
        } else {
            info.valid = false;
            Log::Warn("UI glyph U+{:04X} at {} px does not fit the glyph atlas", static_cast<uint32_t>(cp), px);
        }
    }
    if (stroked) FT_Done_Glyph(stroked);
    return remember(info);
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

void FontLibrary::ReleaseRetiredAtlases() {
    impl_->retired.clear();
    ++impl_->drawList;
    // The renderer uploads once a frame: a fresh record keeps the changed part small.
    impl_->atlas->ForgetChanges();
}

void FontLibrary::ClearCache() {
    impl_->glyphs.clear();
    impl_->metrics.clear();
    impl_->newAtlas(impl_->atlas->width());
}

}  // namespace lap::ui
