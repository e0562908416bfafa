/*
 * Checks how canvases turn a screen size into a scale and how anchored rects land in device
 * pixels, measured from the bottom-left corner with y upwards. Most tests build widgets under a
 * canvas, run a layout pass and only then read screenRect, because a changed screen size, anchor
 * or rotation shows up there after the pass. UiFixture supplies the scene and UI system for the
 * TEST_F cases, while the plain TEST cases create their own Engine. Expected numbers derive from a
 * 1920x1080 reference.
 */
#include "UiTestUtil.h"

#include "platform/core/Log.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuilder.h"

#include <gtest/gtest.h>

using namespace lap;
using namespace lap::ui;
using lap::ui::test::UiFixture;
using UiImage = lap::ui::Image;

namespace {

// Uses EXPECT rather than ASSERT, so one wrong edge still lets the other three report. The
// tolerance is in pixels and absorbs float rounding from fractional scales such as 2/3.
void expectRect(const Rect& r, float x, float y, float w, float h, float tol = 0.01f) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.width, w, tol);
    EXPECT_NEAR(r.height, h, tol);
}

}  // namespace

TEST(CanvasScale, ModesAtSeveralScreens) {
    Engine engine;
    GameObject* go = CreateCanvas(engine.activeScene(), "c");
    Canvas* c = go->GetComponent<Canvas>();
    struct Case {
        const char* name;
        float w, h;
        ScreenMatchMode mode;
        float match;
        float expected;
    };
    // The two candidate ratios are w/1920 and h/1080. Shrink takes the smaller and Expand the
    // larger: 1024x768 gives 0.533 and 0.711, so Expand yields 0.711. Matching blends them as
    // powers, so 2400x1080 at 0.5 gives sqrt(1.25 * 1.0). A zero dimension falls back to 1.
    const Case cases[] = {
        {"1080p reference", 1920, 1080, ScreenMatchMode::Shrink, 0, 1.0f},
        {"720p", 1280, 720, ScreenMatchMode::Shrink, 0, 0.6666667f},
        {"4K", 3840, 2160, ScreenMatchMode::Shrink, 0, 2.0f},
        {"19.5:9 phone: height limits", 2400, 1080, ScreenMatchMode::Shrink, 0, 1.0f},
        {"4:3 tablet: width limits", 2048, 1536, ScreenMatchMode::Shrink, 0, 2048.0f / 1920.0f},
        {"4:3 expand: height", 1024, 768, ScreenMatchMode::Expand, 0, 768.0f / 1080.0f},
        {"match width", 2400, 1080, ScreenMatchMode::MatchWidthOrHeight, 0, 1.25f},
        {"match height", 2400, 1080, ScreenMatchMode::MatchWidthOrHeight, 1, 1.0f},
        {"match halfway is the geometric mean", 2400, 1080, ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(1.25f)},
        {"zero screen", 0, 1080, ScreenMatchMode::Shrink, 0, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->screenMatchMode = k.mode;
        c->matchWidthOrHeight = k.match;
        EXPECT_NEAR(c->ComputeScale(k.w, k.h), k.expected, 1e-5f);
    }
    // Constant pixel size ignores the screen: 800x600 returns the factor 1.5, where Shrink would
    // have given 0.417.
    c->scaleMode = CanvasScaleMode::ConstantPixelSize;
    c->scaleFactor = 1.5f;
    EXPECT_FLOAT_EQ(c->ComputeScale(800, 600), 1.5f);
    c->scaleFactor = 0.0f;  // nonsense factor: no scaling rather than a collapsed canvas
    EXPECT_FLOAT_EQ(c->ComputeScale(800, 600), 1.0f);
}

// The HUD corners and a centred panel at the screens the game ships on: anchors reach the real
// corners, fixed sizes keep their reference size times the scale.
TEST_F(UiFixture, AnchorsFollowTheScreenCorners) {
    GameObject* canvas = CreateCanvas(scene(), "HUD");
    RectTransform* topLeft = CreateUiObject(*canvas, "pos", Place::At({0, 1}, {48, -48}, {200, 80}))->GetComponent<RectTransform>();
    RectTransform* bottomRight =
        CreateUiObject(*canvas, "pedal", Place::At({1, 0}, {-48, 48}, {200, 300}))->GetComponent<RectTransform>();
    RectTransform* centre = CreateUiObject(*canvas, "panel", Place::At({0.5f, 0.5f}, {0, 0}, {960, 600}))->GetComponent<RectTransform>();
    RectTransform* stretch = CreateUiObject(*canvas, "bg", Place::Fill(10, 20, 30, 40))->GetComponent<RectTransform>();

    struct Case {
        int w, h;
        float s;
    };
    const Case cases[] = {{1920, 1080, 1.0f}, {1280, 720, 2.0f / 3.0f}, {2400, 1080, 1.0f}, {2048, 1536, 2048.0f / 1920.0f}};
    // The widgets are built once and laid out again for each screen, so a value left over from the
    // previous size would fail here.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
        ui->SetScreenSize(k.w, k.h);
        ui->Layout();
        const float W = static_cast<float>(k.w), H = static_cast<float>(k.h), s = k.s;
        // The pivot sits on the anchored corner, so the offset places the top edge and the height
        // is subtracted as well. At 1280x720 the bottom is 720 - 32 - 53.33 = 634.67.
        expectRect(topLeft->screenRect(), 48 * s, H - 48 * s - 80 * s, 200 * s, 80 * s);
        expectRect(bottomRight->screenRect(), W - 48 * s - 200 * s, 48 * s, 200 * s, 300 * s);
        expectRect(centre->screenRect(), W / 2 - 480 * s, H / 2 - 300 * s, 960 * s, 600 * s);
        // The Fill insets run left, bottom, right, top: 10 + 30 come off the width and 20 + 40 off
        // the height.
        expectRect(stretch->screenRect(), 10 * s, 20 * s, W - 40 * s, H - 60 * s);
        // The Transform's world position is the pivot on the screen.
        const Vector3 p = topLeft->transform().position();
        EXPECT_NEAR(p.x, 48 * s, 0.01f);
        EXPECT_NEAR(p.y, H - 48 * s, 0.01f);
    }
}

TEST_F(UiFixture, NestedPivotsAndSafeArea) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    GameObject* panel = CreateUiObject(*canvas, "panel", Place::At({0.5f, 0.5f}, {100, 0}, {400, 200}));
    // A child stretched over the right half of its parent, with a pivot at its left edge.
    Place half = Place::Fill();
    // anchorMax keeps Fill's far corner, so the anchors span half the parent. With size zero the
    // rect equals that span: the panel covers x 860 to 1260, its right half 1060 to 1260.
    half.anchorMin = {0.5f, 0.0f};
    half.pivot = {0.0f, 0.5f};
    half.size = {0, 0};
    RectTransform* right = CreateUiObject(*panel, "right", half)->GetComponent<RectTransform>();
    ui->Layout();
    expectRect(right->screenRect(), 960 + 100, 540 - 100, 200, 200);
    EXPECT_NEAR(right->transform().position().x, 1060, 0.01f);

    // A phone cut-out: a safe-area canvas keeps its corner widgets inside the safe rect.
    Canvas* c = canvas->GetComponent<Canvas>();
    c->useSafeArea = true;
    ui->SetScreenSize(2400, 1080);
    ui->SetSafeArea(Rect(132, 63, 2400 - 264, 1080 - 63));
    RectTransform* corner = CreateUiObject(*canvas, "corner", Place::At({0, 0}, {0, 0}, {100, 100}))->GetComponent<RectTransform>();
    ui->Layout();
    // The size stays 100 because the scale comes from the full 2400x1080 screen. Scaling by the
    // safe rect's height, 1017/1080, would give about 94.
    expectRect(corner->screenRect(), 132, 63, 100, 100);
}

TEST_F(UiFixture, RotatedAndScaledRectsHitWhereTheyAreDrawn) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    RectTransform* bar = CreateUiObject(*canvas, "bar", Place::At({0.5f, 0.5f}, {0, 0}, {400, 40}))->GetComponent<RectTransform>();
    bar->transform().setEulerAngles({0, 0, 90});  // now a vertical bar
    ui->Layout();
    struct Case {
        Vector2 p;
        bool inside;
    };
    // Turned about its centre, the bar covers x 940 to 980 and y 340 to 740. The point at x 1150
    // lies inside the unrotated bar, so it catches a hit test that ignores rotation.
    const Case cases[] = {
        {{960, 540}, true}, {{960, 720}, true}, {{960, 745}, false},  // 200 up is the end
        {{1150, 540}, false}, {{975, 540}, true}, {{985, 540}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.p.x << "," << k.p.y);
        EXPECT_EQ(bar->ContainsScreenPoint(k.p), k.inside);
    }
    // Slop grows the hit area without changing the rect.
    EXPECT_TRUE(bar->ContainsScreenPoint({985, 540}, 10.0f));
    bar->transform().setLocalScale({0, 0, 1});  // degenerate: never hit, never NaN
    ui->Layout();
    EXPECT_FALSE(bar->ContainsScreenPoint({960, 540}));
}

TEST(RectTransformLayout, ForceUpdateWithoutUiSystemUsesTheReferenceScreen) {
    Engine engine;
    GameObject* canvas = CreateCanvas(engine.activeScene(), "c");
    RectTransform* rt = CreateUiObject(*canvas, "a", Place::At({1, 1}, {0, 0}, {10, 10}))->GetComponent<RectTransform>();
    // A layout frame of 0 marks a rect that has not been laid out yet, so the later non-zero value
    // proves the forced pass reached it.
    EXPECT_EQ(rt->layoutFrame(), 0u);
    Canvas::ForceUpdateCanvases();
    EXPECT_NE(rt->layoutFrame(), 0u);
    expectRect(rt->screenRect(), 1910, 1070, 10, 10);
}

TEST(UiScreen, FollowsTheDrawableSizeAndIgnoresNonsense) {
    Engine engine;
    int w = 1280, h = 720;
    UiSystemOptions o;
    o.usePlatformInput = false;
    // Captures w and h by reference, so assigning them below acts as a window resize picked up by
    // the next frame.
    o.screenSize = [&](int& ow, int& oh) {
        ow = w;
        oh = h;
        return true;
    };
    UiSystem* ui = engine.AddSystem<UiSystem>(o);
    GameObject* canvas = CreateCanvas(engine.activeScene(), "c");
    RectTransform* corner = CreateUiObject(*canvas, "corner", Place::At({1, 1}, {0, 0}, {100, 100}))->GetComponent<RectTransform>();
    engine.RunFrames(1);
    // At 1280x720 the scale is 2/3, so the 100-unit square shrinks to 66.667 px and still touches
    // the top-right corner.
    expectRect(corner->screenRect(), 1280 - 66.667f, 720 - 66.667f, 66.667f, 66.667f, 0.01f);
    w = 2400;  // the window was resized
    h = 1080;
    engine.RunFrames(1);
    expectRect(corner->screenRect(), 2300, 980, 100, 100);
    LogCapture logs;
    w = 0;  // a minimised window: the last real size stays, without a log line per frame
    engine.RunFrames(3);
    EXPECT_EQ(ui->screenWidth(), 2400);
    // Must come before the direct call below, since the same capture then has to contain that
    // message.
    EXPECT_FALSE(logs.contains("ignored"));
    ui->SetScreenSize(-5, 100);  // a caller passing nonsense is told
    EXPECT_TRUE(logs.contains("ignored"));
    EXPECT_EQ(ui->screenWidth(), 2400);
}
