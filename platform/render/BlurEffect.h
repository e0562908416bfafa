#pragma once
// BlurEffect: the image effect that blurs the 3D view behind the pause and results panels. Put it
// on the camera's object; while it is active-and-enabled the renderer blurs the scene (downsample,
// horizontal and vertical passes, a darkened tinted composite) and draws the UI sharp on top.
// Cost follows the quality level (1/4 resolution, 1/2 and two passes on high). While the game is
// paused (time scale 0) the blurred picture is made once and reused until something asks for a
// fresh one (a camera move or a resize).
// Main thread only.
#include "platform/core/Color.h"
#include "platform/render/RenderComponent.h"

namespace lap {

class BlurEffect : public RenderComponent {
public:
    Color tint{0.80f, 0.85f, 0.95f, 1.0f};  // multiplies the blurred picture
    float darken = 0.25f;                    // 0 keeps the brightness, 1 goes black
    float spread = 1.0f;                     // tap spacing in low-resolution texels (0.5..3)

    // Construct the component with setEnabled(false) first when it should start off; the race
    // switches it on for pause and results.

    // Asks the renderer to make the blur ready while it is still off (its targets, and the code
    // the software rasteriser compiles at a program's first draw, one program a frame), so the
    // frame that switches it on costs no more than the others. Call a second or more ahead (the
    // race does in its last sector); calling again changes nothing. The GL renderer warms the
    // blur in a run's first 3D frames anyway (a pause can open a panel at any time), so there
    // this only confirms what is done. Main thread only.
    void Prepare();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    ~BlurEffect() override;
    int registryIndex_ = -1;  // internal
};

}  // namespace lap
