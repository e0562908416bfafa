// Reuse of unchanged widgets' triangles: after every kind of change a frame's draw list equals
// the list painted afresh with the reuse off (a change the reuse missed would leave the old
// triangles: a stale label or a shape in its old place), and a frame where nothing changed
// copies every widget.
#include "UiTestUtil.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace lap;
using namespace lap::ui;
using UiImage = lap::ui::Image;
using lap::ui::test::Raster;

namespace {

class PaintCache720 : public lap::ui::test::UiFixture {
protected:
    PaintCache720() : UiFixture(1280, 720) {}
};

struct ListCopy {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCommand> commands;  // the non-empty ones
};

ListCopy copyOf(const UiDrawList& l) {
    ListCopy c{l.vertices, l.indices, {}};
    for (const UiDrawCommand& cmd : l.commands)
        if (cmd.indexCount > 0) c.commands.push_back(cmd);
    return c;
}

// Same triangles in the same order with the same commands (bit for bit).
::testing::AssertionResult sameList(const ListCopy& a, const ListCopy& b) {
    if (a.vertices.size() != b.vertices.size())
        return ::testing::AssertionFailure() << a.vertices.size() << " vertices against " << b.vertices.size();
    if (a.indices != b.indices) return ::testing::AssertionFailure() << "indices differ";
    for (size_t i = 0; i < a.vertices.size(); ++i)
        if (std::memcmp(&a.vertices[i], &b.vertices[i], sizeof(UiVertex)) != 0)
            return ::testing::AssertionFailure() << "vertex " << i << " differs: (" << a.vertices[i].pos.x << ", " << a.vertices[i].pos.y
                                                 << ") against (" << b.vertices[i].pos.x << ", " << b.vertices[i].pos.y << "), uv (" << a.vertices[i].uv.x
                                                 << ", " << a.vertices[i].uv.y << ") against (" << b.vertices[i].uv.x << ", " << b.vertices[i].uv.y
                                                 << "), colour " << a.vertices[i].color << " against " << b.vertices[i].color;
    if (a.commands.size() != b.commands.size())
        return ::testing::AssertionFailure() << a.commands.size() << " commands against " << b.commands.size();
    for (size_t i = 0; i < a.commands.size(); ++i) {
        const UiDrawCommand &x = a.commands[i], &y = b.commands[i];
        if (x.texture != y.texture || x.premultipliedTexture != y.premultipliedTexture || !(x.clip == y.clip) ||
            x.firstIndex != y.firstIndex || x.indexCount != y.indexCount)
            return ::testing::AssertionFailure() << "command " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(PaintCache720, EveryChangeRepaintsWhatItTouches) {
    GameObject* hud = CreateCanvas(scene(), "HUD");
    GameObject* group = CreateUiObject(*hud, "group", Place::At({0.5f, 0.5f}, {0, 0}, {900, 600}));
    CanvasGroup* fade = group->AddComponent<CanvasGroup>();
    Text* clock = CreateText(*group, "clock", "01:05.43", style::hudClock, Place::At({0.5f, 1}, {0, -20}, {480, 100}));
    clock->outlineWidth = 3;
    Text* body = CreateText(*group, "body", "A label that wraps over two lines here", style::body,
                            Place::At({0, 0}, {40, 40}, {300, 120}, {0, 0}), TextAnchor::UpperLeft);
    UiImage* pill = CreateImage(*group, "pill", Place::At({1, 1}, {-40, -40}, {380, 88}, {1, 1}), Color(0.1f, 0.1f, 0.2f, 0.8f));
    pill->shape = ShapeKind::RoundedRect;
    pill->cornerRadius = 44;
    pill->strokeWidth = 2;
    UiImage* disc = CreateImage(*group, "disc", Place::At({0.5f, 0.5f}, {0, -60}, {140, 140}), Color::white());
    disc->shape = ShapeKind::Circle;
    disc->shadowColor = Color(0, 0, 0, 0.35f);
    UiImage* bar = CreateImage(*group, "bar", Place::At({0.5f, 0}, {0, 30}, {360, 24}, {0.5f, 0}), Color(1, 0.4f, 0.1f));
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.4f;
    UiImage* ring = CreateImage(*group, "ring", Place::At({0, 0.5f}, {120, 0}, {160, 160}), Color::white());
    ring->shape = ShapeKind::Ring;
    ring->type = ImageType::Filled;
    ring->fillMethod = FillMethod::Radial360;
    ring->fillAmount = 0.7f;
    auto pic = std::make_shared<lap::Image>(8, 8, Color(0, 1, 0, 1));
    UiImage* picture = CreateImage(*group, "picture", Place::At({1, 0}, {-80, 80}, {100, 60}), Color::white());
    picture->sprite = Sprite::Create(pic);
    Button* button = CreateButton(*hud, "button", "GO", Place::At({0, 1}, {160, -80}, {240, 100}));
    frame(3);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    auto pic2 = std::make_shared<lap::Image>(16, 4, Color(1, 0, 0, 1));
    const Change changes[] = {
        {"clock text", [&] { clock->text = "01:05.44"; }},
        {"clock text, other length", [&] { clock->text = "1:05.4"; }},
        {"clock font size", [&] { clock->fontSize = 70; }},
        {"clock face", [&] { clock->face = FontFace::Bold; }},
        {"clock colour", [&] { clock->color = Color(1, 0.8f, 0.2f); }},
        {"clock outline width", [&] { clock->outlineWidth = 5; }},
        {"clock outline colour", [&] { clock->outlineColor = Color(0.5f, 0, 0, 1); }},
        {"clock shadow", [&] { clock->shadowColor = Color(0, 0, 0, 0.5f); }},
        {"clock shadow offset", [&] { clock->shadowOffset = {2, -6}; }},
        {"clock alignment", [&] { clock->alignment = TextAnchor::MiddleRight; }},
        {"clock tracking", [&] { clock->tracking = 0.1f; }},
        {"clock capitals", [&] { clock->text = "abc"; clock->upperCase = true; }},
        {"body wrap off", [&] { body->horizontalOverflow = HorizontalWrapMode::Overflow; }},
        {"body overflow", [&] { body->verticalOverflow = VerticalWrapMode::Overflow; }},
        {"body line spacing", [&] { body->lineSpacing = 1.4f; }},
        {"body best fit", [&] { body->bestFit = true; body->fontSize = 80; }},
        {"body best-fit floor", [&] { body->minFontSize = 30; }},
        {"pill colour", [&] { pill->color = Color(0.3f, 0.1f, 0.2f, 0.8f); }},
        {"pill radius", [&] { pill->cornerRadius = 20; }},
        {"pill stroke width", [&] { pill->strokeWidth = 4; }},
        {"pill stroke colour", [&] { pill->strokeColor = Color(1, 0, 0, 1); }},
        {"pill gradient", [&] { pill->useGradient = true; }},
        {"pill gradient colour", [&] { pill->gradientColor = Color(0, 0, 1, 1); }},
        {"pill gradient angle", [&] { pill->gradientAngle = 0; }},
        {"pill moved", [&] { pill->rectTransform()->anchoredPosition = {-60, -40}; }},
        {"pill resized", [&] { pill->rectTransform()->sizeDelta = {300, 88}; }},
        {"pill anchors", [&] { pill->rectTransform()->anchorMin = {0.9f, 0.9f}; }},
        {"pill pivot", [&] { pill->rectTransform()->pivot = {0.5f, 0.5f}; }},
        {"disc shadow colour", [&] { disc->shadowColor = Color(0, 0, 0, 0.6f); }},
        {"disc shadow offset", [&] { disc->shadowOffset = {4, -10}; }},
        {"disc shadow blur", [&] { disc->shadowBlur = 40; }},
        {"disc shape", [&] { disc->shape = ShapeKind::Star; }},
        {"disc star points", [&] { disc->starPoints = 6; }},
        {"disc star valleys", [&] { disc->starInnerRatio = 0.3f; }},
        {"disc turned", [&] { disc->transform().setEulerAngles({0, 0, 20}); }},
        {"disc scaled", [&] { disc->transform().setLocalScale({1.2f, 1.2f, 1}); }},
        {"bar fill", [&] { bar->fillAmount = 0.45f; }},
        {"bar fill method", [&] { bar->fillMethod = FillMethod::Vertical; }},
        {"bar fill origin", [&] { bar->fillOrigin = 1; }},
        {"bar simple", [&] { bar->type = ImageType::Simple; }},
        {"ring fill", [&] { ring->fillAmount = 0.71f; }},
        {"ring direction", [&] { ring->fillClockwise = false; }},
        {"ring thickness", [&] { ring->ringThickness = 20; }},
        {"picture swapped", [&] { picture->sprite = Sprite::Create(pic2); }},
        {"picture rect changed in place", [&] { picture->sprite->rect = Rect(0, 0, 8, 4); }},
        {"picture keeps aspect", [&] { picture->preserveAspect = true; }},
        {"picture sliced", [&] { picture->type = ImageType::Sliced; picture->sprite->border = {2, 2, 2, 2}; }},
        {"group alpha", [&] { fade->alpha = 0.5f; }},
        {"group moved", [&] { group->GetComponent<RectTransform>()->anchoredPosition = {30, 12}; }},
        {"group turned", [&] { group->transform().setEulerAngles({0, 0, 5}); }},
        {"group hidden", [&] { group->SetActive(false); }},
        {"group shown", [&] { group->SetActive(true); }},
        {"bar disabled", [&] { bar->setEnabled(false); }},
        {"bar enabled", [&] { bar->setEnabled(true); }},
        {"button pressed", [&] { script->TouchDown(0, button->gameObject().GetComponent<RectTransform>()->screenRect().center()); }},
        {"button held", [] {}},
        {"button released", [&] { script->TouchUp(0); }},
        {"screen size", [&] { ui->SetScreenSize(1920, 1080); }},
        {"safe area", [&] { ui->SetSafeArea(Rect(60, 0, 1800, 1080)); hud->GetComponent<Canvas>()->useSafeArea = true; }},
        {"pixel snapping off", [&] { hud->GetComponent<Canvas>()->pixelPerfect = false; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        for (int f = 0; f < 3; ++f) {  // the change's frame, and two after it (tints ease)
            // A frame whose glyphs grew the atlas drew its first widgets with the old one (kept
            // alive for that list): its list is not the one painted afresh with the grown atlas.
            // The next frame must be.
            const uint64_t generation = ui->fonts().atlasGeneration();
            frame();
            if (ui->fonts().atlasGeneration() != generation) frame();
            const ListCopy cached = copyOf(ui->drawList());
            ui->SetPaintCaching(false);
            ui->BuildDrawList();
            const ListCopy fresh = copyOf(ui->drawList());
            ui->SetPaintCaching(true);
            EXPECT_TRUE(sameList(cached, fresh)) << "frame " << f << " after the change";
        }
    }
}

// Nothing changed: every widget is copied; one label rewritten: that label alone is painted;
// and the list is the same as the painted one.
TEST_F(PaintCache720, UnchangedWidgetsAreCopied) {
    GameObject* hud = CreateCanvas(scene(), "HUD");
    Text* clock = CreateText(*hud, "clock", "00:00.00", style::hudClock, Place::At({0.5f, 1}, {0, -48}, {480, 100}));
    for (int i = 0; i < 6; ++i) {
        UiImage* img = CreateImage(*hud, "b" + std::to_string(i), Place::At({0, 0}, {100.0f + 150.0f * i, 100}, {120, 120}), Color::white());
        img->shape = ShapeKind::Circle;
        img->strokeWidth = 2;
        img->shadowColor = Color(0, 0, 0, 0.35f);
    }
    frame(2);
    EXPECT_EQ(ui->paintCacheMisses(), 0);
    EXPECT_EQ(ui->paintCacheHits(), 7);
    const ListCopy before = copyOf(ui->drawList());
    clock->text = "00:00.01";
    frame();
    EXPECT_EQ(ui->paintCacheMisses(), 1);
    EXPECT_EQ(ui->paintCacheHits(), 6);
    EXPECT_FALSE(sameList(before, copyOf(ui->drawList())));
    clock->text = "00:00.00";
    frame();
    EXPECT_TRUE(sameList(before, copyOf(ui->drawList())));
    // Emptied and given its text back: drawn again, and its laid-out glyphs say so.
    clock->text.clear();
    frame();
    EXPECT_TRUE(clock->lastLayout().empty());
    clock->text = "00:00.00";
    frame();
    EXPECT_EQ(clock->lastLayout().size(), 8u);
    EXPECT_TRUE(sameList(before, copyOf(ui->drawList())));
    // With the reuse off everything is painted.
    ui->SetPaintCaching(false);
    frame();
    EXPECT_EQ(ui->paintCacheHits(), 0);
    EXPECT_EQ(ui->paintCacheMisses(), 7);
    EXPECT_TRUE(sameList(before, copyOf(ui->drawList())));
}

// Components added to and removed from objects already laid out and drawn take effect in the
// next frame: the passes' record of each object's components follows its component list.
TEST_F(PaintCache720, ComponentsAddedAndRemovedLaterCount) {
    GameObject* hud = CreateCanvas(scene(), "HUD");
    GameObject* box = CreateUiObject(*hud, "box", Place::At({0.5f, 0.5f}, {0, 0}, {300, 300}));
    GameObject* inner = CreateUiObject(*box, "inner", Place::At({0.5f, 0.5f}, {0, 0}, {150, 150}));
    frame(2);
    EXPECT_TRUE(ui->drawList().vertices.empty());
    EXPECT_TRUE(ui->raycastTargets().empty());
    const Vector2 centre{640, 360};

    // A graphic on the laid-out object: drawn and hit.
    UiImage* img = inner->AddComponent<UiImage>();
    img->shape = ShapeKind::Circle;
    frame();
    const size_t drawn = ui->drawList().vertices.size();
    EXPECT_GT(drawn, 0u);
    Raster ras = lap::ui::test::Rasterize(ui->drawList());
    EXPECT_NEAR(ras.alpha(640, 360), 1.0f, 1e-3f);
    ui->Layout();
    EXPECT_EQ(ui->eventSystem().RaycastTop(centre), inner);

    // A second graphic after it: both drawn.
    UiImage* ring = box->AddComponent<UiImage>();
    ring->shape = ShapeKind::Ring;
    frame();
    EXPECT_GT(ui->drawList().vertices.size(), drawn);

    // A group above with alpha 0: nothing of the box drawn; back to 1: drawn again.
    CanvasGroup* group = box->AddComponent<CanvasGroup>();
    group->alpha = 0.0f;
    frame();
    EXPECT_TRUE(ui->drawList().vertices.empty());
    Destroy(group);  // gone at the end of the frame
    frame(2);
    EXPECT_GT(ui->drawList().vertices.size(), drawn);

    // The ring removed: the circle alone again.
    Destroy(ring);
    frame(2);
    EXPECT_EQ(ui->drawList().vertices.size(), drawn);

    // A button (a selectable) added to the circle's object: a press scales the circle down.
    Button* b = inner->AddComponent<Button>();
    b->targetGraphic = Ref<Graphic>(img);
    frame();
    ras = lap::ui::test::Rasterize(ui->drawList());
    const float before = ras.alpha(640 - 48, 360);
    script->TouchDown(0, centre);
    frame(12);
    ras = lap::ui::test::Rasterize(ui->drawList());
    EXPECT_LT(ras.alpha(640 - 48, 360), before);  // the edge moved in
    script->TouchUp(0);
    frame();

    // The circle destroyed and a text put on the same object: the text is drawn, no circle.
    Destroy(img);
    frame(2);
    Text* t = inner->AddComponent<Text>();
    t->text = "88";
    t->fontSize = 60;
    t->alignment = TextAnchor::MiddleCenter;
    frame();
    EXPECT_EQ(t->lastLayout().size(), 2u);
    EXPECT_LT(ui->drawList().vertices.size(), drawn);
}

// A bar animated every frame is painted every frame (and right each time); once it holds still
// it is copied again from the second frame on.
TEST_F(PaintCache720, AnimatedWidgetsArePaintedUntilTheyHoldStill) {
    GameObject* hud = CreateCanvas(scene(), "HUD");
    UiImage* bar = CreateImage(*hud, "bar", Place::At({0.5f, 0}, {0, 30}, {360, 24}, {0.5f, 0}), Color(1, 0.4f, 0.1f));
    bar->shape = ShapeKind::RoundedRect;
    bar->cornerRadius = 12;
    bar->type = ImageType::Filled;
    CreateText(*hud, "still", "BOOST", style::caption, Place::At({0.5f, 0}, {0, 80}, {200, 40}, {0.5f, 0}));
    frame(2);
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(f);
        bar->fillAmount = 0.1f * static_cast<float>(f + 1);
        frame();
        EXPECT_EQ(ui->paintCacheMisses(), 1);  // the bar
        EXPECT_EQ(ui->paintCacheHits(), 1);    // the caption
        const ListCopy cached = copyOf(ui->drawList());
        ui->SetPaintCaching(false);
        ui->BuildDrawList();
        const ListCopy fresh = copyOf(ui->drawList());
        ui->SetPaintCaching(true);
        EXPECT_TRUE(sameList(cached, fresh));
    }
    frame();  // held still: painted once more and kept
    EXPECT_EQ(ui->paintCacheMisses(), 1);
    const ListCopy held = copyOf(ui->drawList());
    frame();
    EXPECT_EQ(ui->paintCacheMisses(), 0);
    EXPECT_EQ(ui->paintCacheHits(), 2);
    EXPECT_TRUE(sameList(held, copyOf(ui->drawList())));
}
