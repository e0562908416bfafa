#pragma once
// LevelCards: what the level list shows for each level besides the saved progress: the track's
// name and a map thumbnail (the circuit's outline in the track's colours, or the arena's ramps),
// painted on the CPU once per process from the track files and kept.
//
// A level whose track file is refused gets a plain card with its number and a note, so the list
// still shows nine entries (the race scene itself reports the refusal when it is started).
// Thread-safe: the first call fills the cache (a background menu load does it on its worker).
#include "platform/core/Color.h"
#include "platform/core/Image.h"

#include <string>
#include <vector>

namespace lap::content {

struct LevelCard {
    int level = 0;
    std::string name;       // shown name, capitals ("COAST RUN"); "LEVEL n" when the file is refused
    ImagePtr thumbnail;     // kThumbWidth x kThumbHeight, never null
    Color accent;           // the track's accent colour
    float lapLength = 0.0f; // m; 0 for the arena or a refused file
    bool arena = false;
    bool ok = false;        // the track file loaded
};

inline constexpr int kLevelCount = 9;  // 0-7 race levels, 8 the free-style arena
inline constexpr int kThumbWidth = 448;
inline constexpr int kThumbHeight = 216;
// The map keeps clear of the card's name plate along the bottom (this many pixels).
inline constexpr int kThumbPlate = 82;

// The nine cards (level order), loaded on first use.
const std::vector<LevelCard>& LevelCards();

}  // namespace lap::content
