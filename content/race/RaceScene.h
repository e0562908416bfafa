#pragma once
// The race scene of a level: the track (TrackBuilder), the "AIContoller" object with RacePath and
// the car templates, the main camera object tagged "MainCamera" (Camera, AudioListener, GameUI,
// VehicleCamera, BlurEffect, music source), and the UI canvases: HUD, tap-to-start, intro and
// countdown, the three control layouts, pause button and pause panel, results panel, fade and
// loading bar.
//
// Build index: level L (0..7) is scene L + 3; level 8, the free-style arena, is scene 2.
// `prepare` parses and meshes the track without creating objects (worker thread in a background
// load); `build` creates the objects on the main thread. A track file that fails to load is
// logged with its file and reason and the scene is built without a race (nothing to drive).
#include "platform/scene/Engine.h"

#include <string>

namespace lap::content {

// Build index of level L (0..8); -1 for anything else.
int RaceBuildIndex(int level);
// Level number of a race build index (2..10); -1 for anything else.
int RaceLevelOfBuildIndex(int buildIndex);

SceneDef MakeRaceSceneDef(int level);

}  // namespace lap::content
