#pragma once
// GizmoObject: an editing-only marker. It draws nothing in the game; OnDrawGizmos records a ray
// along the object's forward axis (length 2) and a cube of size GSize in the object's frame into a
// GizmoDrawList, which an editing view (or a test) reads.
//
// GizmoDrawList is the record the editing aids of the track components write into (path lines,
// marker spheres, rays, cubes). It is plain data; nothing in a race reads it.
#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

#include <vector>

namespace lap::game {

struct GizmoDrawList {
    struct Line {
        Vector3 from, to;
        Color color;
    };
    struct Sphere {
        Vector3 center;
        float radius = 1.0f;
        Color color;
    };
    struct Cube {
        Matrix4x4 matrix;  // the frame the cube is drawn in (object's local-to-world, scaled)
        Vector3 center;    // in that frame
        Vector3 size;      // in that frame
        Color color;
    };
    std::vector<Line> lines;  // lines and rays (a ray is a line from its origin)
    std::vector<Sphere> spheres;
    std::vector<Cube> cubes;
    void clear() {
        lines.clear();
        spheres.clear();
        cubes.clear();
    }
};

class GizmoObject final : public Component {
public:
    Color GColor{1, 1, 1, 1};
    float GSize = 1.0f;

    // Marker drawing: colour GColor; a ray from the position along forward, length 2; a cube
    // centred on the object, aligned with its rotation, size GSize in the object's frame scaled
    // by GSize.
    void OnDrawGizmos(GizmoDrawList& out) const;
};

}  // namespace lap::game
