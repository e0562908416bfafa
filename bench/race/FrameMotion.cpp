// How evenly the picture moves: a race driven by the autopilot, drawn at a display rate, with the
// camera and the player's car body read from what the renderer was handed each frame (the frame's
// camera and the body's draw matrix). Prints, per display rate, over FRAMES frames once the car is
// up to speed: frames in which the car or the camera did not move, the camera's mean motion per
// frame, the largest change of that motion from one frame to the next, and its spread (over the
// stretch, and against the car's speed at each frame, which takes out the car's own acceleration).
// Environment: LEVEL (0), SEED (1), CAR (0), WARM (s of racing before measuring, 3), FRAMES (300).
#include "testing/RaceHarness.h"

#include "game/race/GameUI.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lap::test {
namespace {

int envInt(const char* name, int fallback) { return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback; }

// The body of the car: its renderer with the most triangles.
const MeshRenderer* bodyRenderer(GameObject& car) {
    const MeshRenderer* best = nullptr;
    for (const MeshRenderer* r : car.GetComponentsInChildren<MeshRenderer>())
        if (r->mesh && (best == nullptr || r->mesh->indices.size() > best->mesh->indices.size())) best = r;
    return best;
}

// Where the renderer drew `mesh` this frame: of the draws of that mesh, the one nearest `near`
// (the opponent may drive the same model).
bool drawnAt(const RenderFrame& f, const Mesh* mesh, const Vector3& near, Vector3& out) {
    float best = 1e30f;
    for (const DrawItem& d : f.opaque) {
        if (d.mesh != mesh) continue;
        const Vector3 p = f.transforms[d.transform].MultiplyPoint3x4(Vector3::zero());
        const float dist = (p - near).sqrMagnitude();
        if (dist < best) best = dist, out = p;
    }
    return best < 1e30f;
}

void BM_FrameMotion(benchmark::State& state) {
    const float hz = static_cast<float>(state.range(0));
    for (auto _ : state) {
        RaceHarness::Options opts;
        opts.seed = static_cast<uint64_t>(envInt("SEED", 1));
        RaceHarness h(opts);
        const int level = envInt("LEVEL", 0);
        h.ChooseRace(level, "Easy", envInt("CAR", 0), "Buttons");
        h.LoadRace(level);
        h.AttachAutopilot();
        h.TapToStart();
        const float frame = 1.0f / hz;
        h.engine().RunUntil([&] { return h.ui()->gameStart; }, 100000, frame);
        h.engine().RunFrames(static_cast<int>(static_cast<float>(envInt("WARM", 3)) * hz), frame);
        game::VehicleControl* car = h.playerCar();
        const MeshRenderer* body = bodyRenderer(car->gameObject());
        RenderSystem* render = RenderSystem::Find();
        if (body == nullptr || render == nullptr) {
            state.SkipWithError("no car body or no renderer");
            return;
        }
        const int frames = envInt("FRAMES", 300);
        std::vector<float> camMotion, perSpeed;
        int carStill = 0, camStill = 0, missing = 0;
        Vector3 lastCam, lastCar;
        for (int i = 0; i <= frames; ++i) {
            h.engine().RunFrames(1, frame);
            const RenderFrame& f = render->lastFrame();
            Vector3 carAt;
            if (!drawnAt(f, body->mesh.get(), car->transform().position(), carAt)) ++missing;
            const Vector3 camAt = f.camera.position;
            if (i > 0) {
                const float cm = Vector3::Distance(camAt, lastCam);
                camMotion.push_back(cm);
                if (cm < 1e-5f) ++camStill;
                // The camera's motion over what the car covers in a frame at its speed: 1 when it
                // keeps up evenly, whatever the speed does over the stretch.
                if (const Rigidbody* rb = car->myRigidbody.get())
                    perSpeed.push_back(cm / std::max(1e-3f, rb->velocity().magnitude() * frame));
                if (Vector3::Distance(carAt, lastCar) < 1e-5f) ++carStill;
            }
            lastCam = camAt;
            lastCar = carAt;
        }
        double mean = 0.0;
        for (float m : camMotion) mean += m;
        mean /= static_cast<double>(camMotion.size());
        double var = 0.0, worstChange = 0.0;
        for (size_t i = 0; i < camMotion.size(); ++i) {
            var += (camMotion[i] - mean) * (camMotion[i] - mean);
            if (i > 0) worstChange = std::max(worstChange, std::fabs(static_cast<double>(camMotion[i] - camMotion[i - 1])) / mean);
        }
        const double spread = std::sqrt(var / static_cast<double>(camMotion.size())) / mean;
        double ratioMean = 0.0, ratioVar = 0.0;
        for (float r : perSpeed) ratioMean += r;
        ratioMean /= static_cast<double>(std::max<size_t>(1, perSpeed.size()));
        for (float r : perSpeed) ratioVar += (r - ratioMean) * (r - ratioMean);
        const double ratioSpread = std::sqrt(ratioVar / static_cast<double>(std::max<size_t>(1, perSpeed.size()))) / ratioMean;
        std::printf("%4.0f Hz frames, level %d: %d frames; car still in %d, camera still in %d (car not drawn in %d); "
                    "camera %.3f m/frame, largest frame-to-frame change %.1f %%, spread %.1f %% (%.1f %% of it against the "
                    "car's speed)\n",
                    static_cast<double>(hz), level, frames, carStill, camStill, missing, mean, 100.0 * worstChange,
                    100.0 * spread, 100.0 * ratioSpread);
    }
}
BENCHMARK(BM_FrameMotion)->Arg(60)->Arg(75)->Arg(144)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lap::test
