#pragma once
// PropKit: the low-poly scenery props of a theme (trees, rocks, buildings, lamps, grandstands,
// cranes, containers). Each type is built once per theme in its own frame (origin on the ground,
// +Y up, +Z the side that faces the road) and instanced with a pose, scale and tint into the
// sector meshes. Colours come from the theme's palette, with ambient occlusion in vertex alpha
// (darker toward the ground). Deterministic.
#include "content/tracks/TrackData.h"
#include "platform/core/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace lap::content {

enum class PropType {
    Pine, SnowPine, Broadleaf, Palm, Cactus, Rock, Bush, Building, Tower, Lamp, Stand, Crane, Container,
};

struct PropMesh {
    std::shared_ptr<Mesh> mesh;  // lit, vertex colours
    std::shared_ptr<Mesh> glow;  // emissive parts (lamp heads, lit windows at night); may be empty
    float radius = 2.0f;         // footprint radius at scale 1, m (keeps props off the road)
    float height = 5.0f;
};

// The prop type of a theme's scenery key ("pine", "rock", ...); false for an unknown key.
bool PropTypeFromName(const std::string& name, PropType& out);

class PropKit {
public:
    explicit PropKit(const ThemeDef& theme);
    // Variant v (0..kVariants-1) of a type: the same type in a few shapes for variety.
    static constexpr int kVariants = 3;
    const PropMesh& get(PropType type, int variant = 0);

private:
    PropMesh make(PropType type, int variant) const;
    ThemeDef theme_;
    std::vector<std::unique_ptr<PropMesh>> cache_;
};

}  // namespace lap::content
