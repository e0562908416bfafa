#pragma once
// MenuHarness: the whole game headless for menu tests. One Engine with the headless twins (scripted
// input, null audio that records, null renderer, the UI at 1920 x 1080), the real physics, an
// in-memory preference store with the funds store over it (starting balance 5000 unless given), a
// recording link opener, the scripted ads services (no consent needed, every ad fills), synchronous
// scene loads and a fixed seed. Registers the boot scene (0), the
// menu (1) and the race scenes (2-10).
//
//   MenuHarness h;
//   h.OpenMenu();                       // builds scene 1 and runs one frame
//   h.Press("GarageButton");            // a Button by name (only when interactable), then a frame
//   h.Tap("Easy");                      // a finger down and up on the object's centre
//   h.KeyDown(KeyCode::Escape);         // the key goes down for one frame
#include "platform/core/Vector2.h"
#include "platform/input/KeyCode.h"
#include "platform/scene/Engine.h"
#include "platform/storage/PrefStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lap {
class GameObject;
class InputBackend;
class ScriptedInput;
class RecordingLinkOpener;
class FixedReachability;
struct FakeAds;
namespace content {
struct CarTemplateSet;
}
namespace game {
class MainMenu;
}
namespace ui {
class Toggle;
class Button;
class Text;
class Slider;
}  // namespace ui
}  // namespace lap

namespace lap::test {

class MenuHarness {
public:
    struct Options {
        uint64_t seed = 1;
        int32_t startingMoney = 5000;
        std::shared_ptr<const content::CarTemplateSet> cars;  // null: the game's catalog
        // A device layer instead of the scripted input (the SDL backend fed synthetic events);
        // input(), Tap and KeyDown must not be used then.
        std::function<std::unique_ptr<InputBackend>()> inputBackend;
    };
    MenuHarness();
    explicit MenuHarness(const Options& options);
    ~MenuHarness();
    MenuHarness(const MenuHarness&) = delete;
    MenuHarness& operator=(const MenuHarness&) = delete;

    Engine& engine() { return *engine_; }
    PrefStore& store() { return store_; }
    ScriptedInput& input() { return *input_; }
    RecordingLinkOpener& links() { return *links_; }
    // The scripted ads services (consent not required, every load fills).
    FakeAds& ads() { return *ads_; }

    // Builds the boot scene and runs until the menu is up (false on timeout).
    bool Boot();
    // Builds the menu scene now and runs one frame (Start has run, the first refresh too).
    void OpenMenu();
    int activeScene() const;

    game::MainMenu* menu() const;
    // Runs n frames of 1/60 s.
    void Frames(int n = 1);
    void Run(float seconds);

    // A Button found by name pressed as a tap would (only when interactable), then one frame.
    bool Press(const std::string& name);
    // A finger down and up on the centre of the named UI object, a frame each (the real path:
    // layout, hit test, event routing). False when there is no such active object.
    bool Tap(const std::string& name);
    // The key goes down for one frame, then is released (one more frame).
    void KeyDown(KeyCode key);
    // The screen centre (device px, y up) of a laid-out UI object; (-1, -1) when there is none.
    Vector2 centreOf(const std::string& name) const;

    // Objects by name, inactive ones included (null when none).
    GameObject* object(const std::string& name) const;
    ui::Toggle* toggle(const std::string& name) const;
    ui::Button* button(const std::string& name) const;
    ui::Slider* slider(const std::string& name) const;
    // The text of a Text on the named object, or of its child "Text" (a button's label).
    std::string text(const std::string& name) const;
    bool active(const std::string& name) const;  // an active-in-hierarchy object of that name

    int32_t money() const;

    static constexpr float kFrame = 1.0f / 60.0f;

private:
    PrefStore store_;  // first: the engine's storage system commits into it until the end
    std::unique_ptr<RecordingLinkOpener> links_;
    std::unique_ptr<FixedReachability> reachability_;
    std::unique_ptr<FakeAds> ads_;
    std::unique_ptr<Engine> engine_;
    ScriptedInput* input_ = nullptr;
};

}  // namespace lap::test
