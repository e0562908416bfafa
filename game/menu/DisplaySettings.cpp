/*
 * Copies the three stored display flags into their toggles without firing the change handlers, and
 * writes a flag back as 1 or 0 when its toggle changes.
 */
#include "game/menu/DisplaySettings.h"

#include "game/state/Keys.h"
#include "platform/ui/Toggle.h"

namespace lap::game {

void DisplaySettings::Start() {
    if (ui::Toggle* t = vsyncToggle.get()) t->SetIsOnWithoutNotify(Keys::Vsync.get() != 0);
    // Only a stored 1 turns the counter on, while vsync and ghost count any nonzero value as on.
    if (ui::Toggle* t = fpsToggle.get()) t->SetIsOnWithoutNotify(Keys::ShowFps.get() == 1);
    if (ui::Toggle* t = ghostToggle.get()) t->SetIsOnWithoutNotify(Keys::ShowGhost.get() != 0);
}

void DisplaySettings::VsyncChanged(ui::Toggle& toggle) { Keys::Vsync.set(toggle.isOn() ? 1 : 0); }

void DisplaySettings::FpsCounterChanged(ui::Toggle& toggle) { Keys::ShowFps.set(toggle.isOn() ? 1 : 0); }

}  // namespace lap::game

namespace lap::game {

void DisplaySettings::GhostChanged(ui::Toggle& toggle) { Keys::ShowGhost.set(toggle.isOn() ? 1 : 0); }

}  // namespace lap::game
