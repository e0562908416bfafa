#pragma once
// ui::Image: a filled shape or a picture in a RectTransform (not to be confused with lap::Image,
// the CPU picture a Sprite points at).
//
// Shapes are drawn procedurally as anti-aliased geometry, so menus and the HUD need no art:
//   Rect          the plain rect (with a sprite: the picture)
//   RoundedRect   cornerRadius reference px (clamped to half the short side; a pill when large)
//   Circle        the ellipse inscribed in the rect
//   Ring          a circle outline ringThickness reference px wide (inside the rect)
//   Star          starPoints tips on the inscribed circle, valleys at starInnerRatio of it
//   Triangle      pointing up: apex at top-centre, base along the bottom (rotate for others)
// Any shape can carry a sprite (the picture is clipped to the shape), a linear gradient
// (useGradient: `color` at the start, `gradientColor` at the end, along gradientAngle degrees,
// 90 = bottom to top), a stroke (strokeWidth > 0 draws a strokeColor outline inside the edge; a
// clear `color` with a stroke gives a hollow shape) and a soft drop shadow (shadowColor alpha > 0;
// offset and blur in reference px).
//
// type Filled shows a part of the shape/picture: fillAmount in [0, 1] (clamped when drawn) along
//   fillMethod Horizontal (fillOrigin 0 left, 1 right), Vertical (0 bottom, 1 top),
//   Radial90 (origin corner 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right),
//   Radial180 (0 bottom, 1 left, 2 top, 3 right), Radial360 (0 bottom, 1 right, 2 top, 3 left),
//   clockwise per fillClockwise. A Ring's radial fill is an arc (a charge ring).
// type Sliced draws a sprite as 9-slice with its borders; without a sprite it is Simple.
// preserveAspect keeps a sprite's aspect inside the rect.
// Main thread only.
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace lap::ui {

enum class ImageType : uint8_t { Simple, Sliced, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial90, Radial180, Radial360 };
enum class ShapeKind : uint8_t { Rect, RoundedRect, Circle, Ring, Star, Triangle };

// Every field of an Image that shapes its triangles, compared whole before a cached paint is
// reused (see PaintCache.h).
struct ImagePaintKey {
    const Sprite* sprite = nullptr;
    const lap::Image* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    Rect spriteRect;
    float border[4] = {0, 0, 0, 0};
    float pixelsPerUnit = 0.0f;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 0.0f;
    int fillOrigin = 0;
    bool fillClockwise = false;
    bool preserveAspect = false;
    ShapeKind shape = ShapeKind::Rect;
    float cornerRadius = 0.0f, ringThickness = 0.0f;
    int starPoints = 0;
    float starInnerRatio = 0.0f;
    bool useGradient = false;
    Color gradientColor;
    float gradientAngle = 0.0f;
    float strokeWidth = 0.0f;
    Color strokeColor;
    Color shadowColor;
    Vector2 shadowOffset;
    float shadowBlur = 0.0f;
    Color color;
    Color tint;
    bool operator==(const ImagePaintKey&) const = default;
};

class Image : public Graphic {
public:
    Image();

    SpritePtr sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    ShapeKind shape = ShapeKind::Rect;
    float cornerRadius = 0.0f;     // reference px (RoundedRect)
    float ringThickness = 8.0f;    // reference px (Ring)
    int starPoints = 5;            // Star (3..32)
    float starInnerRatio = 0.5f;   // Star valley radius / tip radius

    bool useGradient = false;
    Color gradientColor = Color::white();
    float gradientAngle = 90.0f;   // degrees, 0 = left to right, 90 = bottom to top

    float strokeWidth = 0.0f;      // reference px
    Color strokeColor = Color::white();

    Color shadowColor = Color::clear();
    Vector2 shadowOffset{0.0f, -6.0f};  // reference px, y up
    float shadowBlur = 16.0f;           // reference px

    // Rect hit for rect shapes; inside the ellipse for Circle and Ring (a ring is grabbed by its
    // whole disc, as a steering wheel should be); both grown by hitSlop.
    bool HitTest(Vector2 screenPoint) const override;
    void Paint(UiPainter& painter) const override;

private:
    friend class UiPainter;
    mutable ImagePaintKey paintKey_;
};

}  // namespace lap::ui
