/*
 * Turns the registered cameras, lights, renderers and particle systems into one RenderFrame per
 * call and hands it to a backend. Both entry points, RenderNow and CaptureFrame, go through
 * gather, which refills the member buffers in a fixed order: environment, camera, particles, then
 * lights, glows, renderers and sorting when there is a camera. Later steps read what earlier ones
 * left in frame_, so the order matters. The spans in frame_ are set at the end, once the buffers
 * have stopped growing. Culling, shadow fitting and blur reuse are decided here, so a backend just
 * draws.
 */
#include "platform/render/RenderSystem.h"

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/render/BlurEffect.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/detail/RenderRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lap {

namespace {

// The system constructed last; Find falls back on it when the engine has none. The constructor
// keeps the one before in previous_ and the destructor puts it back, so nested systems work like a
// stack.
RenderSystem* gCurrent = nullptr;

// Point and spot light energy per unit of Light::intensity.
constexpr float kPointLightScale = 0.25f;

// A point p is on the inner side when n.p + d >= 0. With n of unit length, d and the result are in
// metres.
struct Plane {
    Vector3 n;
    float d;
};

// Frustum planes from a GL clip matrix (inside: n.p + d >= 0).
void extractPlanes(const Matrix4x4& m, Plane out[6]) {
    auto row = [&](int r) { return Vector4(m(r, 0), m(r, 1), m(r, 2), m(r, 3)); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A clip-space point is inside when -w <= x, y, z <= w. Written with matrix rows, x >= -w
    // becomes (r3 + r0).p >= 0 and x <= w becomes (r3 - r0).p >= 0, and likewise for y and z.
    const Vector4 p[6] = {
        {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
        {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
        {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w},
    };
    for (int i = 0; i < 6; ++i) {
        const Vector3 n{p[i].x, p[i].y, p[i].z};
        const float len = n.magnitude();
        // A degenerate row becomes a plane of zeros. In boxOutside it then compares 0 with 0 and
        // rejects nothing, so a bad matrix row culls too little rather than too much.
        const float inv = len > 1e-12f ? 1.0f / len : 0.0f;
        out[i] = {n * inv, p[i].w * inv};
    }
}

// Tests the box against one plane at a time, r being its half size along the plane normal. With
// normal (1,0,0) and extents (2,1,1) r is 2: a centre 3 m behind the plane is rejected, one 1.5 m
// behind still reaches in. A box near a frustum corner can pass although it is outside, which
// costs a draw but loses nothing visible.
bool boxOutside(const Plane planes[6], const Bounds& b) {
    for (int i = 0; i < 6; ++i) {
        const Plane& p = planes[i];
        const float r = std::fabs(p.n.x) * b.extents.x + std::fabs(p.n.y) * b.extents.y + std::fabs(p.n.z) * b.extents.z;
        if (Vector3::Dot(p.n, b.center) + p.d < -r) return true;
    }
    return false;
}

// Distance to the nearest point of the box, 0 when p is inside. For a box from 0 to 2 on x, p.x =
// 5 gives dx = 3 and p.x = 1 gives 0. Large meshes are thus kept while their near side is in
// range, even if their centre is far off.
float distanceToBox(const Vector3& p, const Bounds& b) {
    const Vector3 mn = b.min(), mx = b.max();
    const float dx = std::max({mn.x - p.x, 0.0f, p.x - mx.x});
    const float dy = std::max({mn.y - p.y, 0.0f, p.y - mx.y});
    const float dz = std::max({mn.z - p.z, 0.0f, p.z - mx.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Comparisons with NaN are false, so a broken box would slip through the rejecting tests and reach
// the blob bounds. gatherRenderers drops such renderers first, without counting them as culled.
bool finiteBounds(const Bounds& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
           std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

// Program family of a draw (the high part of the sort key).
uint32_t programOf(const Material& m, bool receiveShadows) {
    // Packs kind, texture and shadow use into 6 bits, the room the sort keys have for it. Kind 2
    // with a texture and shadows gives 2 * 4 + 1 + 2 = 11. Draws with equal values end up side by
    // side in the opaque queue.
    uint32_t p = static_cast<uint32_t>(m.kind) * 4u;
    if (m.mainTexture) p += 1;
    if (receiveShadows && m.receiveShadows) p += 2;
    return p & 0x3Fu;
}

// Maps depth 0..farPlane to an integer of the given number of bits. Depth 50 with a far plane of
// 200 and 20 bits gives 0.25 * 1048575, cut to 262143. Depths behind the camera become 0 and those
// past the far plane the maximum, so the result cannot spill into neighbouring key bits.
uint32_t quantDepth(float depth, float farPlane, uint32_t bits) {
    const float maxv = static_cast<float>((1u << bits) - 1u);
    const float t = farPlane > 0.0f ? Saturate(depth / farPlane) : 0.0f;
    return static_cast<uint32_t>(t * maxv);
}

// 0..1 stable per renderer (thinning of scenery must not flicker or depend on addresses).
float stableShare(const MeshRenderer& r) {
    // The value comes from the world position rounded to 0.1 m, so it is the same in each frame
    // and each run for scenery that stands still. Two renderers within the same 0.1 m cell share a
    // value and are kept or dropped together.
    const Vector3 p = r.transform().position();
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(static_cast<uint64_t>(static_cast<int64_t>(std::lround(p.x * 10.0f))));
    mix(static_cast<uint64_t>(static_cast<int64_t>(std::lround(p.y * 10.0f))));
    mix(static_cast<uint64_t>(static_cast<int64_t>(std::lround(p.z * 10.0f))));
    // Folds the high bits down, since just the low 24 are used below. Dividing by 2^24 keeps the
    // result under 1, so a scenery share of 1 keeps everything and a share of 0 drops all scenery.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Multiplies rgb by alpha, then clamps and rounds to bytes with red lowest. (1, 0.5, 0) at alpha
// 0.5 becomes 128, 64, 0, 128. The clamp comes after the multiplication, so a colour brighter than
// 1 keeps its extra brightness while it fades.
uint32_t packPremultiplied(const Color& c) {
    const float a = Saturate(c.a);
    auto q = [](float v) { return static_cast<uint32_t>(Saturate(v) * 255.0f + 0.5f); };
    return q(c.r * a) | (q(c.g * a) << 8) | (q(c.b * a) << 16) | (q(a) << 24);
}

const RenderSettings& defaultSettings() {
    static const RenderSettings* d = new RenderSettings();  // never registered, never freed
    return *d;
}

}  // namespace

// The surface is kept as a plain pointer and may be null; the size then comes from
// SetDrawableSize. The backend is owned and required, as later calls use it without a check.
RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend, RenderSurface* surface)
    : backend_(std::move(backend)), surface_(surface) {
    LAP_ASSERT(backend_ != nullptr, "RenderSystem needs a backend");
    previous_ = gCurrent;
    gCurrent = this;
}

RenderSystem::~RenderSystem() {
    if (gCurrent == this) gCurrent = previous_;
}

// The current engine's own system wins over the one constructed last. The result is null when
// neither exists.
RenderSystem* RenderSystem::Find() {
    if (Engine* e = Engine::currentOrNull())
        if (RenderSystem* r = e->GetSystem<RenderSystem>()) return r;
    return gCurrent;
}

void RenderSystem::SetDrawableSize(int width, int height) {
    // A bad size leaves the last good one in place. The stored size counts only without a surface,
    // since drawableWidth and drawableHeight ask the surface first.
    if (width <= 0 || height <= 0) {
        Log::Warn("RenderSystem: drawable size {}x{} ignored", width, height);
        return;
    }
    width_ = width;
    height_ = height;
}

int RenderSystem::drawableWidth() const { return surface_ ? surface_->drawableWidth() : width_; }
int RenderSystem::drawableHeight() const { return surface_ ? surface_->drawableHeight() : height_; }

void RenderSystem::OnRender() { RenderNow(Time::deltaTime(), true); }

void RenderSystem::OnSceneUnloading(Scene&) { backend_->OnSceneUnloading(); }

void RenderSystem::RenderNow(float dt, bool present) {
    // A capture style call (present false) still renders while paused, as the pause concerns shown
    // frames alone.
    if (paused_ && present) {
        // Nobody will see this frame: the particles live on, the queues are not filled.
        for (ParticleSystem* ps : detail::Registry().particles.items()) ps->Simulate(dt);
        return;
    }
    // Runs before the size check, so particles move on by dt and the frame index advances while
    // the window is minimised.
    gather(dt);
    frame_.present = present;
    if (frame_.width <= 0 || frame_.height <= 0) return;  // minimised: nothing to draw into
    backend_->Render(frame_);
}

bool RenderSystem::CaptureFrame(Image& out, std::string* error) {
    // A step of 0 s gathers the scene without advancing particle time. The size check below leaves
    // the image untouched on failure, and the pixels are read only after the backend has rendered
    // this frame.
    gather(0.0f);
    frame_.present = false;
    if (frame_.width <= 0 || frame_.height <= 0) {
        if (error) *error = "the drawable has no size";
        return false;
    }
    backend_->Render(frame_);
    return backend_->ReadPixels(out, error);
}

// Fits an orthographic sun map around a sphere ahead of the camera. A distance of 100 gives a
// radius of 60 centred 40 m ahead, which covers 20 m behind the camera to 100 m in front. It uses
// no members, so the result depends on the arguments alone.
FrameShadow RenderSystem::FitShadow(const Vector3& cameraPos, const Vector3& cameraForward, const Vector3& sunDir,
                                    float distance, int resolution) {
    FrameShadow s;
    s.enabled = true;
    s.resolution = std::max(16, resolution);
    const float dist = std::max(1.0f, distance);
    // A sphere of constant radius, 40 % of the distance ahead: the texel size never changes.
    s.radius = dist * 0.6f;
    // Along the full view direction: a camera looking down covers the ground below it.
    Vector3 fwd = cameraForward.normalized();
    // A unit vector has squared length 1, so a value below 0.5 means that the input had no usable
    // direction.
    if (fwd.sqrMagnitude() < 0.5f) fwd = Vector3::forward();
    s.center = cameraPos + fwd * (dist * 0.4f);
    Vector3 dir = sunDir.normalized();
    if (dir.sqrMagnitude() < 0.5f) dir = Vector3::down();
    // LookRotation needs an up vector that is not parallel to the direction. Within about 8
    // degrees of vertical (|y| > 0.99) the world up is too close to it, so forward takes its
    // place.
    const Vector3 upHint = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    const Quaternion rot = Quaternion::LookRotation(dir, upHint);
    // The light's view depends only on the sun's rotation; the position enters as a translation
    // that is then rounded to whole texels.
    const float back = s.radius + 150.0f;  // casters up to 150 m toward the sun still shadow
    const Vector3 eye = s.center - dir * back;
    s.view = Matrix4x4::View(eye, rot);
    const float r = s.radius;
    // Depth runs from the pulled-back eye to the far side of the sphere. With radius 60, back is
    // 210 and the range 0 to 270, and the sphere itself fills 150 to 270.
    s.proj = Matrix4x4::Ortho(-r, r, -r, r, 0.0f, back + r);
    Matrix4x4 vp = s.proj * s.view;
    // Snap: where the world origin lands, in texels; shift by the fraction.
    const Vector4 o = vp * Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    // Clip space spans 2 units over the whole map, so half the resolution converts clip units to
    // texels. With 1024 texels the origin at clip x 0.3 lands on texel 153.6 and is moved to 154,
    // a shift of 0.4 / 512. An orthographic map shifts all points alike, so shadow edges do not
    // crawl as the camera moves.
    const float half = static_cast<float>(s.resolution) * 0.5f;
    const float tx = o.x * half, ty = o.y * half;
    const float dx = (std::round(tx) - tx) / half, dy = (std::round(ty) - ty) / half;
    s.proj(0, 3) += dx;
    s.proj(1, 3) += dy;
    // Has to follow the shift of proj, otherwise the combined matrix would still hold the
    // unsnapped position.
    s.viewProj = s.proj * s.view;
    s.texelWorld = 2.0f * r / static_cast<float>(s.resolution);
    return s;
}

void RenderSystem::gather(float dt) {
    // Resets the frame to its defaults, so anything skipped below (shadow, lights, blur) reads as
    // off or empty instead of holding last frame's values.
    frame_ = RenderFrame{};
    frame_.frameIndex = ++frameIndex_;
    frame_.width = drawableWidth();
    frame_.height = drawableHeight();
    frame_.time = static_cast<float>(Time::time());
    frame_.qualityIndex = QualitySettings::GetQualityLevel();
    frame_.quality = QualitySettings::current();
    frame_.ui = ui_;

    // clear() keeps the capacity, so a scene of steady size gathers without new allocations.
    transforms_.clear();
    opaque_.clear();
    translucent_.clear();
    casters_.clear();
    lights_.clear();
    particleVerts_.clear();
    particleBatches_.clear();
    blobs_.clear();

    const detail::RenderRegistry& reg = detail::Registry();
    // One draw per renderer is an estimate. Renderers with several submeshes can push more and
    // make the queues grow.
    transforms_.reserve(reg.renderers.items().size());
    opaque_.reserve(reg.renderers.items().size());
    translucent_.reserve(reg.renderers.items().size());
    casters_.reserve(reg.renderers.items().size());
    lightCandidates_.reserve(reg.lights.items().size());

    // Camera comes after environment because it raises the fog density set there, and before
    // particles because the quads are built from its axes. Particles run even without a camera, so
    // that their simulation keeps going.
    gatherEnvironment();
    gatherCamera();
    gatherParticles(dt);
    if (frame_.camera.camera != nullptr) {
        gatherLights();
        if (frame_.quality.glowSprites) gatherGlows();
        gatherRenderers();
        sortQueues();
    }

    // Blur: an active BlurEffect on the main camera's object.
    const Camera* cam = frame_.camera.camera;
    bool blurOn = false;
    if (cam != nullptr) {
        // Blur counts only on the object that carries the main camera, and the first match in the
        // registry wins. A non-finite spread becomes 1, other values are held within 0.5 to 3.
        for (BlurEffect* b : detail::Registry().blurs.items()) {
            if (&b->gameObject() != &cam->gameObject()) continue;
            blurOn = true;
            frame_.blur.tint = b->tint;
            frame_.blur.darken = Saturate(b->darken);
            frame_.blur.spread = Clamp(std::isfinite(b->spread) ? b->spread : 1.0f, 0.5f, 3.0f);
            break;
        }
    }
    frame_.blur.enabled = blurOn;
    // Reads the request and clears it in one step, so one request marks one gathered frame,
    // captures included.
    frame_.blur.prepare = std::exchange(detail::Registry().blurPrepareAsked, false);
    frame_.blur.scale = frame_.quality.blurScale;
    frame_.blur.iterations = frame_.quality.blurIterations;
    // A frozen scene (paused) with a still camera may reuse the last blurred picture.
    const bool frozen = Time::timeScale() == 0.0f;
    // blurFrozen_ still describes the previous gather here, so the first frozen frame draws a
    // fresh blur and the second may reuse it. The limit of 1e-8 is a squared length, a camera move
    // of 0.1 mm. Both members are updated after this test for that reason.
    frame_.blur.reuse = blurOn && blurFrozen_ && frozen && cam != nullptr &&
                        (frame_.camera.position - blurCameraPos_).sqrMagnitude() < 1e-8f;
    blurFrozen_ = blurOn && frozen;
    blurCameraPos_ = frame_.camera.position;

    // The spans point straight into the vectors, so they are taken after the last push_back;
    // growth after this point would leave them dangling.
    frame_.transforms = transforms_;
    frame_.opaque = opaque_;
    frame_.translucent = translucent_;
    frame_.shadowCasters = casters_;
    frame_.lights = lights_;
    frame_.particleVertices = particleVerts_;
    frame_.particleBatches = particleBatches_;
    frame_.blobs = blobs_;
}

void RenderSystem::gatherEnvironment() {
    const RenderSettings* rs = RenderSettings::active();
    const RenderSettings& s = rs ? *rs : defaultSettings();
    FrameEnvironment& e = frame_.env;
    e.skyTop = s.skyTop;
    e.skyHorizon = s.skyHorizon;
    e.skyGround = s.skyGround;
    // Non-finite numbers fall back to 1, or to 0 for the fog density, and negative ones become 0.
    // A bad setting thus cannot spread NaN into the shading through these factors.
    e.sunSize = std::isfinite(s.sunSize) ? std::max(0.0f, s.sunSize) : 1.0f;
    const float amb = std::isfinite(s.ambientIntensity) ? std::max(0.0f, s.ambientIntensity) : 1.0f;
    e.ambientSky = s.ambientSky * amb;
    e.ambientGround = s.ambientGround * amb;
    e.fog = s.fog;
    e.fogFromSky = s.fogFromSky;
    e.fogColor = s.fogColor;
    e.fogDensity = std::isfinite(s.fogDensity) ? std::max(0.0f, s.fogDensity) : 0.0f;
    e.exposure = std::isfinite(s.exposure) ? std::max(0.0f, s.exposure) : 1.0f;

    // The sun: named light, else the first enabled directional light, else the settings' own.
    const Light* sun = s.sun.get();
    // A named sun that is disabled or not directional counts as no sun, and the search below takes
    // over.
    if (sun != nullptr && !(sun->isActiveAndEnabled() && sun->type == LightType::Directional)) sun = nullptr;
    if (sun == nullptr)
        for (const Light* l : detail::Registry().lights.items())
            if (l->type == LightType::Directional) {
                sun = l;
                break;
            }
    Vector3 dir;
    Color col;
    if (sun != nullptr) {
        dir = sun->transform().forward();
        col = sun->color * std::max(0.0f, sun->intensity);
    } else {
        dir = s.sunDirection;
        col = s.sunColor * (std::isfinite(s.sunIntensity) ? std::max(0.0f, s.sunIntensity) : 1.0f);
    }
    // Backends rely on a unit vector here, and gatherRenderers compares its y with a fixed limit.
    // A zero direction turns into straight down.
    dir = dir.normalized();
    if (dir.sqrMagnitude() < 0.5f) dir = Vector3::down();
    e.sunDirection = dir;
    col.a = 1.0f;
    e.sunColor = col;
}

void RenderSystem::gatherCamera() {
    Camera* cam = Camera::main();
    FrameCamera& fc = frame_.camera;
    fc.camera = cam;
    if (cam == nullptr) return;
    // Must come before aspect() is read below, so that the projection matches the drawable. With
    // no size the camera keeps its last one.
    if (frame_.width > 0 && frame_.height > 0) cam->setPixelSize(frame_.width, frame_.height);
    const Transform& t = cam->transform();
    // The render pose is used here as for lights, particles and meshes, so camera and scene are
    // taken at the same moment between physics steps.
    fc.position = t.renderPosition();
    const Quaternion rot = t.renderRotation();
    fc.forward = rot * Vector3::forward();
    fc.right = rot * Vector3::right();
    fc.up = rot * Vector3::up();
    fc.fovY = cam->effectiveFieldOfView();
    fc.aspect = cam->aspect();
    fc.nearPlane = std::isfinite(cam->nearClipPlane) ? std::max(0.01f, cam->nearClipPlane) : 0.3f;
    float farPlane = std::isfinite(cam->farClipPlane) ? cam->farClipPlane : 1000.0f;
    // Nothing is drawn past the draw distance, so the depth range need not reach further (the sky
    // is drawn at the far plane regardless).
    farPlane = std::min(farPlane, frame_.quality.drawDistance * 1.05f);
    // Keeps the far plane at least 0.1 m beyond the near one, so the projection never divides by
    // zero depth. Normally the draw distance decides: a far clip of 1000 with a draw distance of
    // 400 gives 420.
    fc.farPlane = std::max(fc.nearPlane + 0.1f, farPlane);
    fc.clear = cam->clearFlags;
    fc.background = cam->backgroundColor;
    fc.view = Matrix4x4::View(fc.position, rot);
    fc.proj = Matrix4x4::Perspective(fc.fovY, fc.aspect, fc.nearPlane, fc.farPlane);
    fc.viewProj = fc.proj * fc.view;
    // Fog must have hidden the geometry by the draw distance, so far props do not pop.
    // 1.2 / D leaves about a quarter of the colour at the draw distance, a third of it halfway.
    const float minDensity = 1.2f / std::max(1.0f, frame_.quality.drawDistance);
    // Raises the scene's density but does not lower it. A draw distance of 400 asks for 0.003,
    // more than the default 0.0022, while 1000 asks for 0.0012 and leaves the default alone.
    if (frame_.env.fog) frame_.env.fogDensity = std::max(frame_.env.fogDensity, minDensity);
}

void RenderSystem::gatherLights() {
    const FrameCamera& fc = frame_.camera;
    const int maxLights = std::max(0, frame_.quality.maxPointLights);
    lightCandidates_.clear();
    // A quality level without point lights leaves the light list empty; gatherGlows can stand in
    // for them.
    if (maxLights == 0) return;
    for (const Light* l : detail::Registry().lights.items()) {
        // The negated comparison also rejects a NaN intensity, which a plain <= 0 test would let
        // through.
        if (l->type == LightType::Directional || !(l->intensity > 0.0f) || !std::isfinite(l->intensity)) continue;
        const Vector3 p = l->transform().renderPosition();
        const float range = std::isfinite(l->range) ? std::max(0.0f, l->range) : 0.0f;
        if (range <= 0.0f) continue;
        const float d = Vector3::Distance(p, fc.position);
        // Measures to the near edge of the light's reach, so a lamp beyond the draw distance still
        // counts if it lights something inside it.
        if (d - range > frame_.quality.drawDistance) continue;
        FrameLight fl;
        fl.type = l->type;
        fl.position = p;
        fl.direction = l->transform().renderRotation() * Vector3::forward();
        // Lamp scale: the game drives brake lights to 8; that is a bright lamp, not a floodlight.
        fl.color = l->color * (l->intensity * kPointLightScale);
        fl.color.a = 1.0f;
        fl.range = range;
        // spotAngle is the full cone, hence the half: 60 degrees gives cos 30 = 0.866. The clamp
        // keeps the cone open and under a half space.
        fl.spotCos = std::cos(Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
        // Bright, wide and near lights score high. Intensity 2 with range 10 at 9 m scores 20 / 10
        // = 2, the same as intensity 8 at 39 m. The 1 in the divisor avoids a division by zero for
        // a light at the camera.
        lightCandidates_.push_back({l->intensity * range / (1.0f + d), fl});
    }
    // Only the strongest few need ordering, so partial_sort arranges that many and leaves the rest
    // in any order.
    const size_t keep = std::min(lightCandidates_.size(), static_cast<size_t>(maxLights));
    std::partial_sort(lightCandidates_.begin(), lightCandidates_.begin() + static_cast<std::ptrdiff_t>(keep),
                      lightCandidates_.end(),
                      [](const LightCandidate& a, const LightCandidate& b) { return a.score > b.score; });
    for (size_t i = 0; i < keep; ++i) lights_.push_back(lightCandidates_[i].light);
}

// Decides for each renderer whether it goes to the view queues, the shadow casters, both or
// neither, and collects blob shadows on the way. It needs the camera and the sun direction already
// in frame_.
void RenderSystem::gatherRenderers() {
    const FrameCamera& fc = frame_.camera;
    const QualityLevel& q = frame_.quality;
    Plane planes[6];
    extractPlanes(fc.viewProj, planes);
    const float drawDistance = std::min(q.drawDistance, fc.farPlane);

    // Shadows.
    const bool dynamicShadows = q.shadows == ShadowMode::Dynamic && frame_.env.sunDirection.y < -0.05f;
    // The limit of -0.05 means a sun about 3 degrees above the horizon. With a lower sun the map
    // is left out, as shadows would be extremely long.
    if (dynamicShadows) {
        frame_.shadow = FitShadow(fc.position, fc.forward, frame_.env.sunDirection, q.shadowDistance, q.shadowResolution);
        frame_.shadow.taps = q.shadowTaps;
    }
    frame_.shadow.blobs = q.shadows == ShadowMode::Blobs;
    int culled = 0;

    // Gathers the bounds of all moving casters under one root object, so a car made of body and
    // wheels gets a single blob.
    struct BlobAccum {
        const Transform* root;
        Bounds bounds;
    };
    // Few cars per scene: a small fixed array, no allocation.
    BlobAccum blobAccum[16];
    int blobCount = 0;

    for (MeshRenderer* r : detail::Registry().renderers.items()) {
        const Mesh* mesh = r->mesh.get();
        if (mesh == nullptr || r->materials.empty() || mesh->indices.empty() || mesh->positions.empty()) continue;
        // Tested first because it needs no matrix or bounds. Each value is fixed, so lowering the
        // share from 0.8 to 0.5 removes scenery but never swaps in pieces that were hidden before.
        if (r->isScenery && stableShare(*r) >= q.sceneryShare) {
            ++culled;
            continue;
        }
        // Drawn between the last two physics steps for a moving car (see Transform::renderMatrix).
        const Matrix4x4 drawn = r->transform().renderMatrix();
        // Bounds come from the same matrix that is drawn, so culling agrees with the picture while
        // the object moves.
        const Bounds wb = r->worldBounds(drawn);
        if (!finiteBounds(wb)) continue;
        const float dist = distanceToBox(fc.position, wb);
        const bool inView = dist <= drawDistance && !boxOutside(planes, wb);
        bool inShadow = false;
        // Checked apart from inView, since an object behind the camera can still throw a shadow
        // into the picture. Static objects join only if the quality level asks for it.
        if (dynamicShadows && r->castShadows && (!r->isStatic || q.staticShadowCasters)) {
            // Compares two spheres, the map's and the one around the box. Radius 60 and extents
            // (3, 4, 0) give a reach of 65 m between the centres.
            const float reach = frame_.shadow.radius + wb.extents.magnitude();
            inShadow = (wb.center - frame_.shadow.center).sqrMagnitude() <= reach * reach;
        }
        if (frame_.shadow.blobs && r->castShadows && !r->isStatic) {
            // Done before the culling exit, so parts out of view still count toward the car's box.
            // Roots beyond the 16 slots get no blob.
            const Transform* root = &r->transform();
            while (root->parent() != nullptr) root = root->parent();
            int k = 0;
            while (k < blobCount && blobAccum[k].root != root) ++k;
            if (k < blobCount) blobAccum[k].bounds.Encapsulate(wb);
            else if (blobCount < 16) blobAccum[blobCount++] = {root, wb};
        }
        if (!inView && !inShadow) {
            ++culled;
            continue;
        }
        // All submeshes of a renderer share this one matrix through its index, which also serves
        // as tie-breaker in sortQueues.
        const uint32_t ti = static_cast<uint32_t>(transforms_.size());
        transforms_.push_back(drawn);
        const float viewDepth = Vector3::Dot(wb.center - fc.position, fc.forward);

        // Light-driven emission.
        float emissionDrive = 1.0f;
        // Without a light the drive stays 1. With one, the glow follows it: intensity 8 at 0.25
        // per unit gives 2, and a disabled light gives 0, so the lamp surface goes dark with it.
        if (const Light* l = r->emissionFromLight.get())
            emissionDrive = (l->isActiveAndEnabled() ? std::max(0.0f, l->intensity) : 0.0f) *
                            std::max(0.0f, r->emissionPerIntensity);

        // Draws consist of whole triangles, so 10 indices count as 9.
        const size_t total = mesh->indices.size() - mesh->indices.size() % 3;
        const size_t ranges = r->subMeshes.empty() ? 1 : r->subMeshes.size();
        for (size_t si = 0; si < ranges; ++si) {
            uint32_t first = 0, count = static_cast<uint32_t>(total);
            if (!r->subMeshes.empty()) {
                const MeshRenderer::SubMesh& sm = r->subMeshes[si];
                // Start and length are rounded down to triangles and cut to the mesh. With 9
                // indices, a range starting at 4 with 8 indices becomes start 3, length 6. The
                // start is checked first because the unsigned subtraction below would wrap if it
                // lay past the end.
                first = sm.firstIndex - sm.firstIndex % 3;
                if (first >= total) continue;
                count = std::min<uint32_t>(sm.indexCount - sm.indexCount % 3, static_cast<uint32_t>(total) - first);
                if (count == 0) continue;
            }
            // When there are fewer materials than submeshes, the last material serves the rest.
            // The list is known to be non-empty from the check at the top of the loop.
            const Material* mat = r->materials[std::min(si, r->materials.size() - 1)].get();
            if (mat == nullptr) continue;
            DrawItem item;
            item.mesh = mesh;
            item.material = mat;
            item.firstIndex = first;
            item.indexCount = count;
            item.transform = ti;
            item.tint = mat->color * r->tint;
            const float ei = std::isfinite(mat->emissionIntensity) ? std::max(0.0f, mat->emissionIntensity) : 0.0f;
            item.emission = mat->emissionColor * (ei * emissionDrive);
            item.emission.a = 1.0f;
            item.viewDepth = viewDepth;
            item.receiveShadows = r->receiveShadows && mat->receiveShadows;
            const uint32_t program = programOf(*mat, item.receiveShadows);
            if (inView) {
                if (mat->isTranslucent()) {
                    // Depth is inverted because the sort is ascending: with a far plane of 200,
                    // depth 150 gives 4194304 and depth 50 gives 12582912, so the farther one is
                    // drawn first. It sits above program and material in the key, as blending
                    // needs the right order more than few state changes.
                    const uint64_t far = (1u << 24) - 1u - quantDepth(viewDepth, fc.farPlane, 24);
                    item.key = (1ull << 63) | (static_cast<uint64_t>(far) << 36) | (static_cast<uint64_t>(program) << 30) |
                               (static_cast<uint64_t>(mat->id() & 0x3FFFFFu) << 8);
                    translucent_.push_back(item);
                } else {
                    const uint64_t order = static_cast<uint64_t>(std::clamp(mat->opaqueOrder, 0, 3));
                    // From the top: 2 bits order, 6 program, 20 material, 20 depth. Depth comes
                    // last because the depth test makes opaque draws correct in any order, so
                    // grouping by state goes first and near-to-far within a material saves
                    // shading.
                    item.key = (order << 62) | (static_cast<uint64_t>(program) << 56) |
                               (static_cast<uint64_t>(mat->id() & 0xFFFFFu) << 36) |
                               (static_cast<uint64_t>(quantDepth(viewDepth, fc.farPlane, 20)) << 16);
                    opaque_.push_back(item);
                }
            }
            // Tested apart from inView, so one item can land in a view queue and here too.
            if (inShadow && !mat->isTranslucent() && mat->kind != MaterialKind::Emissive) {
                DrawItem c = item;
                // Replaces the view key: casters are grouped by mesh and then by range, since
                // camera depth means nothing to the sun map.
                c.key = (static_cast<uint64_t>(mesh->id() & 0xFFFFFFFFull) << 32) | first;
                casters_.push_back(c);
            }
        }
    }
    for (int k = 0; k < blobCount; ++k) {
        const Bounds& b = blobAccum[k].bounds;
        const Transform& root = *blobAccum[k].root;
        Vector3 fwd = root.renderRotation() * Vector3::forward();
        // The blob lies flat, so only the heading matters. An object pointing straight up or down
        // has none and takes the world forward axis.
        fwd.y = 0.0f;
        fwd = fwd.sqrMagnitude() > 1e-6f ? fwd.normalized() : Vector3::forward();
        const Vector3 right{fwd.z, 0.0f, -fwd.x};
        // Half sizes along the car's own axes, from the world box (slightly generous).
        const float hx = std::fabs(right.x) * b.extents.x + std::fabs(right.z) * b.extents.z;
        const float hz = std::fabs(fwd.x) * b.extents.x + std::fabs(fwd.z) * b.extents.z;
        // At 45 degrees to the world axes the box makes hx and hz equal; capping the width at 0.8
        // of the length keeps the blob longer than wide. Half sizes 0.9 and 2.1 are not capped and
        // give 1.035 and 2.31 after the soft-edge margin.
        const float sx = std::min(hx, hz * 0.8f) * 1.15f, sz = std::max(hz, hx * 0.5f) * 1.1f;
        BlobShadow blob;
        // Sits 3 cm above the lowest point of the box, so it does not fight with the ground for
        // depth.
        blob.center = {b.center.x, b.min().y + 0.03f, b.center.z};
        blob.axisX = right * sx;
        blob.axisZ = fwd * sz;
        blob.strength = 0.55f;
        if (distanceToBox(fc.position, b) <= drawDistance) blobs_.push_back(blob);
    }
    frame_.culled = culled;
}

void RenderSystem::sortQueues() {
    // Keys are unique enough; the transform index breaks ties deterministically.
    auto less = [](const DrawItem& a, const DrawItem& b) {
        // std::sort may reorder equal items, which could flicker between frames. The transform
        // index separates renderers, firstIndex the ranges of one renderer.
        if (a.key != b.key) return a.key < b.key;
        if (a.transform != b.transform) return a.transform < b.transform;
        return a.firstIndex < b.firstIndex;
    };
    std::sort(opaque_.begin(), opaque_.end(), less);
    std::sort(translucent_.begin(), translucent_.end(), less);
    std::sort(casters_.begin(), casters_.end(), less);
}

void RenderSystem::gatherParticles(float dt) {
    const auto& systems = detail::Registry().particles.items();
    size_t capacity = 0;
    for (ParticleSystem* ps : systems) {
        // Simulation comes before the camera check below, so effects age even when nothing can
        // draw them.
        ps->Simulate(dt);
        capacity += static_cast<size_t>(std::max(0, ps->capacity()));
    }
    // Room for every pool full at once: the buffers grow when emitters or the level change, not
    // while the pools fill up.
    particleVerts_.reserve((capacity + detail::Registry().lights.items().size()) * 4);
    particleOrder_.reserve(systems.size());
    const FrameCamera& fc = frame_.camera;
    if (fc.camera == nullptr) return;
    particleOrder_.clear();
    for (const ParticleSystem* ps : systems) {
        if (ps->particleCount() == 0) continue;
        // Whole systems are ordered by the depth of their emitter; the particles inside one keep
        // their pool order.
        const float depth = Vector3::Dot(ps->transform().renderPosition() - fc.position, fc.forward);
        particleOrder_.push_back({depth, ps});
    }
    // Smoke and dust far to near, then the additive ones (order-free) after them.
    std::sort(particleOrder_.begin(), particleOrder_.end(), [](const ParticleSortEntry& a, const ParticleSortEntry& b) {
        const bool aAdd = a.system->blend == ParticleBlend::Additive, bAdd = b.system->blend == ParticleBlend::Additive;
        if (aAdd != bAdd) return !aAdd;
        return a.depth > b.depth;
    });
    const float tanHalf = std::tan(fc.fovY * 0.5f * kDeg2Rad);
    const Vector3 right = fc.right, up = fc.up;
    for (const ParticleSortEntry& e : particleOrder_) {
        const ParticleSystem& ps = *e.system;
        const uint32_t firstQuad = static_cast<uint32_t>(particleVerts_.size() / 4);
        for (int i = 0; i < ps.particleCount(); ++i) {
            const Vector3& p = ps.particlePosition(i);
            const float depth = Vector3::Dot(p - fc.position, fc.forward);
            // Also guarantees a positive depth for the division below, as nearPlane is at least
            // 0.01.
            if (depth < fc.nearPlane) continue;
            const float size = ps.particleSize(i);
            if (!(size > 0.0f)) continue;
            Color c = ps.particleColor(i);
            // Quads taller than a quarter of the screen fade out (overdraw on the rasteriser).
            const float share = size / (2.0f * depth * tanHalf);
            // At a 60 degree field of view, a 2 m quad 4 m away covers 0.433 of the screen height
            // and keeps 0.268 of its alpha. At half the height it reaches 0 and the next line
            // drops it, as it does anything too faint to fill about one step of 8-bit alpha.
            if (share > 0.25f) c.a *= Saturate((0.5f - share) / 0.25f);
            if (c.a <= 0.004f) continue;
            uint32_t packed = packPremultiplied(c);
            // In a premultiplied blend the alpha byte says how much of the background to remove.
            // Zero removes nothing, and the fade still works because rgb was already multiplied by
            // alpha.
            if (ps.blend == ParticleBlend::Additive) packed &= 0x00FFFFFFu;  // alpha 0: pure addition
            const Vector3 rx = right * (size * 0.5f), uy = up * (size * 0.5f);
            // Corners go bottom left, top left, top right, bottom right. Backends index four
            // vertices per quad, so this order and the one in gatherGlows must stay the same.
            particleVerts_.push_back({p - rx - uy, packed, -1.0f, -1.0f});
            particleVerts_.push_back({p - rx + uy, packed, -1.0f, 1.0f});
            particleVerts_.push_back({p + rx + uy, packed, 1.0f, 1.0f});
            particleVerts_.push_back({p + rx - uy, packed, 1.0f, -1.0f});
        }
        const uint32_t quads = static_cast<uint32_t>(particleVerts_.size() / 4) - firstQuad;
        if (quads == 0) continue;
        // Quads are appended without gaps, so neighbouring systems of the same blend extend the
        // last batch and save a draw call.
        if (!particleBatches_.empty() && particleBatches_.back().blend == ps.blend)
            particleBatches_.back().quadCount += quads;
        else
            particleBatches_.push_back({ps.blend, firstQuad, quads});
    }
}

}  // namespace lap

namespace lap {

// Where point lights are not computed (low), lamps still read as lamps: a soft additive sprite at
// each one in view, drawn with the flame and sparks.
void RenderSystem::gatherGlows() {
    // Relies on gatherParticles having run in this gather: it appends to the same vertex buffer,
    // whose room for one quad per light was reserved there.
    const FrameCamera& fc = frame_.camera;
    const uint32_t firstQuad = static_cast<uint32_t>(particleVerts_.size() / 4);
    for (const Light* l : detail::Registry().lights.items()) {
        if (l->type == LightType::Directional || !(l->intensity > 0.0f) || !std::isfinite(l->intensity)) continue;
        const Vector3 p = l->transform().renderPosition();
        const float depth = Vector3::Dot(p - fc.position, fc.forward);
        if (depth < fc.nearPlane || depth > frame_.quality.drawDistance) continue;
        // Capped so strong lamps do not grow without end: intensity 1 gives 0.54 m at strength
        // 0.35, intensity 8 or more gives 1.17 m at full strength.
        const float k = std::min(l->intensity, 8.0f);
        const float size = 0.45f + 0.09f * k;
        const float strength = Saturate(0.25f + k * 0.1f);
        Color c = l->color * strength;
        c.a = 1.0f;
        const uint32_t packed = packPremultiplied(c) & 0x00FFFFFFu;  // alpha 0: pure addition
        const Vector3 rx = fc.right * (size * 0.5f), uy = fc.up * (size * 0.5f);
        particleVerts_.push_back({p - rx - uy, packed, -1.0f, -1.0f});
        particleVerts_.push_back({p - rx + uy, packed, -1.0f, 1.0f});
        particleVerts_.push_back({p + rx + uy, packed, 1.0f, 1.0f});
        particleVerts_.push_back({p + rx - uy, packed, 1.0f, -1.0f});
    }
    const uint32_t quads = static_cast<uint32_t>(particleVerts_.size() / 4) - firstQuad;
    if (quads == 0) return;
    // Joins the last batch only if that one is additive and ends exactly where the glows begin.
    // Otherwise, as with smoke last or no particles at all, the glows get a batch of their own.
    if (!particleBatches_.empty() && particleBatches_.back().blend == ParticleBlend::Additive &&
        particleBatches_.back().firstQuad + particleBatches_.back().quadCount == firstQuad)
        particleBatches_.back().quadCount += quads;
    else
        particleBatches_.push_back({ParticleBlend::Additive, firstQuad, quads});
}

}  // namespace lap
