#pragma once
// The stored window and display settings (ints in the preference store), shared by the window
// backend that obeys them and the settings panel that writes them. Absent keys: the window opens
// centred at the command line's size, in a window, with vsync on and no frame-rate counter.
// Main thread only.
#include <string_view>

namespace lap::WindowKeys {
inline constexpr std::string_view Width = "WindowWidth";
inline constexpr std::string_view Height = "WindowHeight";
inline constexpr std::string_view X = "WindowX";
inline constexpr std::string_view Y = "WindowY";
inline constexpr std::string_view Fullscreen = "WindowFullscreen";  // 1 full screen, 0 window
inline constexpr std::string_view Vsync = "Vsync";                  // 1 on (absent: on), 0 off
inline constexpr std::string_view ShowFps = "ShowFps";              // 1 show the frame-rate counter
}  // namespace lap::WindowKeys
