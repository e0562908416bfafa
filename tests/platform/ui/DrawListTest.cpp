#include "UiTestUtil.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace lap;
using namespace lap::ui;
using lap::ui::test::Rasterize;
using lap::ui::test::Raster;
using UiImage = lap::ui::Image;

namespace {

class Draw720 : public lap::ui::test::Ui720Fixture {};

float alphaSum(const Raster& r, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = r.w;
    if (y1 < 0) y1 = r.h;
    double s = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) s += r.alpha(x, y);
    return static_cast<float>(s);
}

int partialPixels(const Raster& r) {
    int n = 0;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            if (r.alpha(x, y) > 0.05f && r.alpha(x, y) < 0.95f) ++n;
    return n;
}

// Device y (draw-list space, top-left origin) of a canvas y in screen space (bottom-left origin).
int dy(int screenH, float yUp) { return screenH - 1 - static_cast<int>(yUp); }

}  // namespace

// Each shape at 2/3 scale, straight and turned 37 degrees: covered in the middle, empty outside,
// anti-aliased at the edge, and its total coverage equal to its true area.
TEST_F(Draw720, ShapesCoverTheirAreaWithSoftEdges) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    UiImage* img = CreateImage(*canvas, "shape", Place::At({0.5f, 0.5f}, {}, {600, 420}), Color::white());
    const float s = 2.0f / 3.0f;
    const float W = 600 * s, H = 420 * s;
    struct Case {
        const char* name;
        ShapeKind shape;
        float radius;
        float area;  // device px^2
    };
    const float r = 100 * s;
    const float th = 60 * s;
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"rect", ShapeKind::Rect, 0, W * H},
        {"rounded rect", ShapeKind::RoundedRect, 100, W * H - (4 - pi) * r * r},
        {"ellipse", ShapeKind::Circle, 0, pi * W * H / 4},
        {"ring", ShapeKind::Ring, 0, pi * (W * H - (W - 2 * th) * (H - 2 * th)) / 4},
    };
    for (float angle : {0.0f, 37.0f}) {
        img->transform().setEulerAngles({0, 0, angle});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << angle << " degrees");
            img->shape = c.shape;
            img->cornerRadius = c.radius;
            img->ringThickness = 60;
            const Raster ras = draw();
            EXPECT_NEAR(alphaSum(ras), c.area, c.area * 0.015f);
            EXPECT_FLOAT_EQ(ras.alpha(0, 0), 0.0f);
            EXPECT_FLOAT_EQ(ras.alpha(1279, 719), 0.0f);
            const float centre = ras.alpha(640, 360);
            EXPECT_NEAR(centre, c.shape == ShapeKind::Ring ? 0.0f : 1.0f, 1e-3f);
            if (angle != 0.0f || c.shape != ShapeKind::Rect) {
                EXPECT_GT(partialPixels(ras), 100);  // soft, not jagged
            } else {
                EXPECT_EQ(partialPixels(ras), 0);  // snapped: crisp
            }
        }
    }
}

TEST_F(Draw720, AbuttingSnappedRectsLeaveNoGapAndNoOverlap) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    // Three rects of 100 reference px side by side: edges at 66.67 px steps.
    for (int i = 0; i < 3; ++i)
        CreateImage(*canvas, "r" + std::to_string(i), Place::At({0, 0}, {100.0f + 100.0f * i, 100}, {100, 100}, {0, 0}),
                    Color(1, 1, 1, 0.5f));
    const Raster ras = draw();
    const int y = dy(720, 100 * 2.0f / 3.0f + 30);
    // 100..400 rp is 66.67..266.67 px: edges round to 67 and 267.
    for (int x = 67; x < 267; ++x) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(ras.alpha(x, y), 0.5f, 0.01f);
    }
    EXPECT_FLOAT_EQ(ras.alpha(66, y), 0.0f);
    EXPECT_FLOAT_EQ(ras.alpha(267, y), 0.0f);
}

TEST_F(Draw720, FillsGradientsAndGroupAlpha) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    GameObject* panel = CreateUiObject(*canvas, "panel", Place::Fill());
    CanvasGroup* group = panel->AddComponent<CanvasGroup>();
    UiImage* bar = CreateImage(*panel, "boost", Place::At({0.5f, 0.5f}, {}, {900, 300}), Color::white());
    const float full = 900 * 300 * (4.0f / 9.0f);
    struct Case {
        const char* name;
        ShapeKind shape;
        FillMethod method;
        float amount;
        float fraction;
    };
    const Case cases[] = {
        {"quarter bar", ShapeKind::Rect, FillMethod::Horizontal, 0.25f, 0.25f},
        {"rounded bar 60%", ShapeKind::RoundedRect, FillMethod::Horizontal, 0.6f, -1.0f},
        {"vertical 40%", ShapeKind::Rect, FillMethod::Vertical, 0.4f, 0.4f},
        {"radial 3/4", ShapeKind::Rect, FillMethod::Radial360, 0.75f, 0.75f},
        {"radial 1/3", ShapeKind::Rect, FillMethod::Radial360, 1.0f / 3.0f, -1.0f},
        {"half turn", ShapeKind::Rect, FillMethod::Radial180, 0.5f, 0.5f},
        {"quarter corner", ShapeKind::Rect, FillMethod::Radial90, 1.0f, 1.0f},
        {"empty", ShapeKind::Rect, FillMethod::Horizontal, 0.0f, 0.0f},
        {"over-full is full", ShapeKind::Rect, FillMethod::Horizontal, 3.0f, 1.0f},
    };
    bar->type = ImageType::Filled;
    bar->cornerRadius = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->shape = c.shape;
        bar->fillMethod = c.method;
        bar->fillAmount = c.amount;
        const float got = alphaSum(draw());
        if (c.fraction >= 0.0f) {
            EXPECT_NEAR(got, full * c.fraction, full * 0.01f + 2.0f);
        } else {
            EXPECT_GT(got, 0.0f);
        }
    }
    // A radial 1/3 of a rect about its centre: not a third of the area (a rect is not a circle),
    // but the fill grows with the amount.
    bar->fillMethod = FillMethod::Radial360;
    float prev = -1.0f;
    for (float a : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
        bar->fillAmount = a;
        const float got = alphaSum(draw());
        EXPECT_GT(got, prev);
        prev = got;
    }

    // Gradient: colour at the start, gradientColor at the end (bottom to top).
    bar->type = ImageType::Simple;
    bar->color = Color(1, 0, 0, 1);
    bar->useGradient = true;
    bar->gradientColor = Color(0, 0, 1, 1);
    bar->gradientAngle = 90;
    Raster ras = draw();
    EXPECT_GT(ras.channel(640, dy(720, 360 - 90), 0), 0.85f);  // near the bottom: red
    EXPECT_GT(ras.channel(640, dy(720, 360 + 90), 2), 0.85f);  // near the top: blue

    // Alpha of the group multiplies; a group at 0 draws nothing at all.
    bar->useGradient = false;
    bar->color = Color(1, 1, 1, 0.5f);
    group->alpha = 0.5f;
    ras = draw();
    EXPECT_NEAR(ras.alpha(640, 360), 0.25f, 0.01f);
    group->alpha = 0.0f;
    frame();
    EXPECT_TRUE(ui->drawList().vertices.empty());
}

TEST_F(Draw720, TextQuadsSitInTheirLabelsAndUseTheAtlas) {
    GameObject* hud = CreateCanvas(scene(), "HUD");
    Text* pos = CreateText(*hud, "poses", "1/2", style::hudClock, Place::At({0, 1}, {48, -48}, {300, 100}), TextAnchor::UpperLeft);
    Text* clock = CreateText(*hud, "currentTime", "01:05.43", style::hudClock, Place::At({0.5f, 1}, {0, -48}, {480, 100}));
    Text* bottom = CreateText(*hud, "speed", "88", style::hudSpeed, Place::At({0.5f, 0}, {0, 40}, {400, 160}),
                              TextAnchor::LowerCenter);
    frame();
    const UiDrawList& list = ui->drawList();
    ASSERT_FALSE(list.commands.empty());
    EXPECT_EQ(list.atlas, ui->fonts().atlas().get());
    // Each visible character is one quad; spaces and nothing else are skipped.
    EXPECT_EQ(pos->lastLayout().size(), 3u);
    EXPECT_EQ(clock->lastLayout().size(), 8u);
    // The position label's glyphs lie in the top-left region, inside its rect.
    const Rect label = pos->rectTransform()->screenRect();
    for (const auto& g : pos->lastLayout()) {
        EXPECT_GE(g.screenBounds.xMin(), label.xMin() - 1);
        EXPECT_LE(g.screenBounds.xMax(), label.xMax() + 1);
        EXPECT_GE(g.screenBounds.yMin(), label.yMin() - 1);
        EXPECT_LE(g.screenBounds.yMax(), label.yMax() + 1);
        EXPECT_LT(g.screenBounds.center().x, 1280 * 0.25f);
        EXPECT_GT(g.screenBounds.center().y, 720 * 0.75f);
    }
    // Centred: the clock's glyphs are symmetric about the screen centre.
    const auto& cl = clock->lastLayout();
    const float mid = (cl.front().screenBounds.xMin() + cl.back().screenBounds.xMax()) * 0.5f;
    EXPECT_NEAR(mid, 640.0f, 4.0f);
    // Glyph size follows the scale: 64 rp digits at 2/3 are about 2/3 * 64 * 0.73 px tall.
    EXPECT_NEAR(cl.front().screenBounds.height, 64 * (2.0f / 3.0f) * 0.73f, 4.0f);
    // Bottom-aligned text sits above the bottom edge of its rect.
    EXPECT_GE(bottom->lastLayout().front().screenBounds.yMin(), bottom->rectTransform()->screenRect().yMin() - 1);
    // The raster shows ink where the glyphs are.
    const Raster ras = Rasterize(list);
    const Rect g0 = pos->lastLayout()[0].screenBounds;
    EXPECT_GT(alphaSum(ras, static_cast<int>(g0.xMin()), dy(720, g0.yMax()), static_cast<int>(g0.xMax()) + 1,
                       dy(720, g0.yMin()) + 1),
              20.0f);
}

// A digit popping in (scale 1.6 -> 1 over many frames) is drawn from a few raster sizes whose
// quads are scaled, not rasterised anew at every frame's size; it still appears at its scale.
TEST_F(Draw720, ScaledTextUsesAFewRasterSizes) {
    GameObject* hud = CreateCanvas(scene(), "HUD");
    Text* digit = CreateText(*hud, "countdown", "3", style::display, Place::At({0.5f, 0.5f}, {}, {600, 400}));
    digit->outlineWidth = 3.0f;
    frame();
    const float restHeight = digit->lastLayout().at(0).screenBounds.height;
    int atlasChanges = 0;
    for (int i = 0; i <= 30; ++i) {
        const float scale = 1.6f - 0.6f * static_cast<float>(i) / 30.0f;
        digit->transform().setLocalScale({scale, scale, 1.0f});
        const uint64_t id = ui->fonts().atlas()->id();
        frame();
        if (ui->fonts().atlas()->id() != id) ++atlasChanges;
        ASSERT_EQ(digit->lastLayout().size(), 1u);
        EXPECT_NEAR(digit->lastLayout()[0].screenBounds.height / restHeight, scale, 0.03f) << scale;
    }
    // Quarter-octave steps above 1: 1.68, 1.41 and 1.19 (the rest size was already there).
    EXPECT_LE(atlasChanges, 3);
}

TEST_F(Draw720, WrappingAlignmentAndOutline) {
    GameObject* c = CreateCanvas(scene(), "c");
    Text* t = CreateText(*c, "body", "one two three four five six", style::body, Place::At({0.5f, 0.5f}, {}, {200, 400}),
                         TextAnchor::UpperLeft);
    frame();
    // Lines break at spaces: every glyph stays inside the 200 rp (133 px) width.
    const Rect box = t->rectTransform()->screenRect();
    float lowest = 1e9f, highest = -1e9f;
    for (const auto& g : t->lastLayout()) {
        EXPECT_LE(g.screenBounds.xMax(), box.xMax() + 1);
        lowest = std::min(lowest, g.screenBounds.yMin());
        highest = std::max(highest, g.screenBounds.yMax());
    }
    EXPECT_GT(highest - lowest, 2 * 38 * (2.0f / 3.0f));  // more than two lines
    // Overflow: one line, running past the rect.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    frame();
    float right = 0;
    for (const auto& g : t->lastLayout()) right = std::max(right, g.screenBounds.xMax());
    EXPECT_GT(right, box.xMax());
    // Truncate keeps what fits (at least the first line); best fit shrinks instead.
    t->text = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl";
    t->rectTransform()->sizeDelta = {300, 120};
    frame();
    const size_t kept = t->lastLayout().size();
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 12u);
    t->bestFit = true;
    t->minFontSize = 4;
    frame();
    EXPECT_EQ(t->lastLayout().size(), 12u);
    // An outline draws an extra, wider copy behind the glyphs.
    t->bestFit = false;
    t->text = "GO";
    frame();
    const size_t plain = ui->drawList().indices.size();
    t->outlineWidth = 3;
    t->shadowColor = Color(0, 0, 0, 0.5f);
    frame();
    EXPECT_EQ(ui->drawList().indices.size(), plain + 2 * 2 * 6);
}

TEST_F(Draw720, FocusRingAndPressedScaleAreVisible) {
    GameObject* c = CreateCanvas(scene(), "c");
    Button* b = CreateButton(*c, "Race", "", Place::At({0.5f, 0.5f}, {}, {300, 150}), true);
    b->autoFocus = true;
    UiImage* bg = b->gameObject().GetComponent<UiImage>();
    bg->shadowColor = Color::clear();
    const auto infoPixel = [](const Raster& r, int x, int y) {
        return r.alpha(x, y) > 0.5f && r.channel(x, y, 2) > 0.9f && r.channel(x, y, 0) < 0.4f;
    };
    // Pressed: drawn 6% smaller about its centre; the hit area stays.
    const auto width = [](const Raster& r) {
        int n = 0;
        for (int x = 0; x < r.w; ++x)
            if (r.alpha(x, 360) > 0.5f) ++n;
        return n;
    };
    Raster ras = draw();
    const int before = width(ras);
    EXPECT_EQ(before, 200);
    // Right of the button: the ring sits 6..10 rp (4..6.7 px) outside its edge.
    const int ringX = 640 + 100 + 5;
    EXPECT_FALSE(infoPixel(ras, ringX, 360));
    script->SetKey(KeyCode::DownArrow, true);
    frame();
    script->SetKey(KeyCode::DownArrow, false);
    ras = draw();
    EXPECT_TRUE(ui->eventSystem().focusVisible());
    EXPECT_TRUE(infoPixel(ras, ringX, 360));
    script->TouchDown(0, {640 + 95, 360});
    frame(12);
    ras = draw();
    EXPECT_NEAR(width(ras), before * 0.94f, 2.5f);
    EXPECT_TRUE(b->gameObject().GetComponent<RectTransform>()->ContainsScreenPoint({640 + 95, 360}));
    script->TouchUp(0);
    frame();
}

TEST_F(Draw720, SpritesSampleTheirPicture) {
    auto pic = std::make_shared<lap::Image>(4, 2, Color(1, 0, 0, 1));
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) pic->set(x, y, Color(0, 0, 1, 1));
    GameObject* c = CreateCanvas(scene(), "c");
    UiImage* img = CreateImage(*c, "pic", Place::At({0.5f, 0.5f}, {}, {600, 300}), Color::white());
    img->sprite = Sprite::Create(pic);
    ASSERT_TRUE(img->sprite);
    Raster ras = draw();
    const auto& cmds = ui->drawList().commands;
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back().texture, pic.get());
    EXPECT_FALSE(cmds.back().premultipliedTexture);
    EXPECT_GT(ras.channel(640 - 100, 360, 0), 0.99f);  // left half red
    EXPECT_GT(ras.channel(640 + 100, 360, 2), 0.99f);  // right half blue
    // Nine-slice: the borders keep their size while the middle stretches. A 30x30 picture with a
    // red 10 px frame around a blue middle, drawn 600x300 rp (400x200 px): the frame is 10 rp.
    auto framePic = std::make_shared<lap::Image>(30, 30, Color(1, 0, 0, 1));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) framePic->set(x, y, Color(0, 0, 1, 1));
    img->sprite = Sprite::Create(framePic, Rect(0, 0, 30, 30), SpriteBorder{10, 10, 10, 10});
    img->type = ImageType::Sliced;
    ras = draw();
    const int left = 640 - 200;
    EXPECT_GT(ras.channel(left + 3, 360, 0), 0.99f);    // inside the left frame (6.7 px wide)
    EXPECT_GT(ras.channel(left + 12, 360, 2), 0.99f);   // already the middle
    EXPECT_GT(ras.channel(640, 360 - 100 + 3, 0), 0.99f);  // top frame
    EXPECT_GT(ras.channel(640, 360, 2), 0.99f);
    // A sprite of an empty picture is refused up front.
    EXPECT_EQ(Sprite::Create(std::make_shared<lap::Image>()), nullptr);
}

TEST_F(Draw720, WorldTextFacesAlongItsTransform) {
    GameObject* car = scene().CreateGameObject("car");
    car->transform().setPosition({10, 2, 30});
    TextMesh* tm = car->AddComponent<TextMesh>();
    tm->text = "1";
    tm->fontSize = 100;
    tm->characterSize = 0.1f;  // em of 1 m
    tm->outline = 0;
    frame();
    const UiDrawList& list = ui->drawList();
    ASSERT_EQ(list.worldCommands.size(), 1u);
    ASSERT_EQ(list.worldVertices.size(), 4u);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const UiWorldVertex& v : list.worldVertices) {
        EXPECT_FLOAT_EQ(v.pos.z, 30.0f);
        x0 = std::min(x0, v.pos.x);
        x1 = std::max(x1, v.pos.x);
        y0 = std::min(y0, v.pos.y);
        y1 = std::max(y1, v.pos.y);
    }
    EXPECT_NEAR((x0 + x1) * 0.5f, 10.0f, 0.1f);  // centred on the car
    EXPECT_NEAR((y0 + y1) * 0.5f, 2.0f, 0.15f);
    EXPECT_NEAR(y1 - y0, 0.73f, 0.08f);          // a digit is about a cap height of the em
    car->SetActive(false);
    frame();
    EXPECT_TRUE(ui->drawList().worldVertices.empty());
}

TEST(UiFonts, MissingFontsAreLoggedAndShapesStillDraw) {
    LogCapture logs;
    Engine engine;
    UiSystemOptions o;
    o.fontDir = "/nonexistent/fonts";
    o.usePlatformInput = false;
    UiSystem* ui = engine.AddSystem<UiSystem>(o);
    GameObject* c = CreateCanvas(engine.activeScene(), "c");
    Text* t = CreateText(*c, "label", "Hello", style::body, Place::At({0.5f, 0.5f}, {}, {400, 100}));
    CreateImage(*c, "box", Place::At({0.5f, 0.5f}, {0, -200}, {100, 100}), Color::white());
    engine.RunFrames(2);
    EXPECT_TRUE(logs.contains("cannot load"));
    EXPECT_TRUE(t->lastLayout().empty());
    EXPECT_FALSE(ui->drawList().vertices.empty());
    EXPECT_EQ(t->preferredWidth(), 0.0f);
}

// With nobody drawing (the headless game, a minimised window) the list is not painted again, but
// the layout and the texts move on, and the first frame drawn afterwards shows where they are now.
TEST_F(Draw720, NothingIsPaintedWhileNoFrameWillBeDrawn) {
    GameObject* hud = CreateCanvas(scene(), "HUD");
    Text* clock = CreateText(*hud, "currentTime", "01:05.43", style::hudClock, Place::At({0.5f, 1}, {0, -48}, {480, 100}));
    frame();
    const size_t verticesBefore = ui->drawList().vertices.size();
    const Rect before = clock->rectTransform()->screenRect();
    ASSERT_EQ(clock->lastLayout().size(), 8u);

    bool drawing = false;
    ui->SetWillDraw([&drawing] { return drawing; });
    clock->text = "1:05";
    clock->rectTransform()->anchoredPosition = {0, -300};
    frame(2);
    EXPECT_EQ(ui->drawList().vertices.size(), verticesBefore) << "the list keeps the last painted frame";
    EXPECT_EQ(clock->lastLayout().size(), 8u) << "the label was not painted";
    const Rect moved = clock->rectTransform()->screenRect();
    EXPECT_NEAR(moved.center().y - before.center().y, -252.0f * (2.0f / 3.0f), 1.0f) << "layout stays current";

    drawing = true;
    frame();
    ASSERT_EQ(clock->lastLayout().size(), 4u);
    EXPECT_LT(ui->drawList().vertices.size(), verticesBefore);
    for (const auto& g : clock->lastLayout()) EXPECT_TRUE(moved.Contains(g.screenBounds.center())) << "painted where it is now";
}
