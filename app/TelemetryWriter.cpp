/*
 * Turns the state of the player's car into JSON lines. The step and end-of-frame hooks get the
 * race controller from raceController(), which caches it until the scene changes, and pass it to
 * writeLine(), which builds the text in a Line on the stack and hands it to the buffered file.
 * Flags link the hooks: a step clears pauseWritten_ so that the next pause gets its line, and
 * writeLine() sets wroteThisFrame_ so that the frame's end flushes.
 */
#include "app/TelemetryWriter.h"

#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace lap::app {

namespace {

// One line, built in place: keys and numbers appended to a fixed buffer (std::to_chars neither
// allocates nor follows the locale, so the decimal point is always a point).
class Line {
public:
    void key(const char* name) {
        // The first key opens the object and later ones add a comma, giving {"t": and then ,"x":
        // in the text.
        put(count_ == 0 ? "{\"" : ",\"");
        put(name);
        put("\":");
        ++count_;
    }
    void number(const char* name, double v, int decimals) {
        key(name);
        if (!std::isfinite(v)) {  // JSON has no NaN: a broken value reads as null
            put("null");
            return;
        }
        // Indexed by `decimals`, which must therefore be 0 to 3. With 3 decimals, -0.0004 is below
        // 0.0005 and becomes plain 0.
        static constexpr double kHalfUnit[] = {0.5, 0.05, 0.005, 0.0005};
        if (std::fabs(v) < kHalfUnit[decimals]) v = 0.0;  // no "-0.000"
        const auto r = std::to_chars(pos_, end_, v, std::chars_format::fixed, decimals);
        if (r.ec == std::errc()) pos_ = r.ptr;
    }
    void integer(const char* name, long v) {
        key(name);
        const auto r = std::to_chars(pos_, end_, v);
        if (r.ec == std::errc()) pos_ = r.ptr;
    }
    void flag(const char* name, bool v) { integer(name, v ? 1 : 0); }
    // The closed line with its newline.
    std::string_view finish() {
        put("}\n");
        // The view points into this object's buffer and is valid only while the Line lives.
        return {buf_, static_cast<size_t>(pos_ - buf_)};
    }

private:
    void put(const char* s) {
        const size_t n = std::strlen(s);
        // Text that would pass the end is left out whole, so the buffer is never overrun.
        if (static_cast<size_t>(end_ - pos_) < n) return;
        std::memcpy(pos_, s, n);
        pos_ += n;
    }
    // 16 fields of at most ~30 characters each.
    char buf_[640];
    char* pos_ = buf_;
    char* const end_ = buf_ + sizeof buf_;
    int count_ = 0;
};

}  // namespace

std::unique_ptr<TelemetryWriter> TelemetryWriter::Open(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        if (error != nullptr) *error = std::strerror(errno);
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<TelemetryWriter>(new TelemetryWriter(f, path));
}

TelemetryWriter::TelemetryWriter(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {
    // setvbuf has to come before any other operation on the file. The buffer is a member, so the
    // destructor closes the file in its body, while the buffer still exists.
    std::setvbuf(file_, fileBuffer_, _IOFBF, sizeof fileBuffer_);
}

TelemetryWriter::~TelemetryWriter() {
    const bool bad = std::fflush(file_) != 0 || std::ferror(file_) != 0;
    std::fclose(file_);
    if (bad && !failed_) Log::Error("telemetry: writing '{}' failed: {}", path_, std::strerror(errno));
}

void TelemetryWriter::OnSceneLoaded(Scene&) {
    lookedUp_ = false;
    ui_.reset();
    raceClock_ = 0.0;
    pauseWritten_ = false;
}

// The same reset on unloading keeps the old scene's controller from being used before the next
// scene arrives.
void TelemetryWriter::OnSceneUnloading(Scene& scene) { OnSceneLoaded(scene); }

game::GameUI* TelemetryWriter::raceController() {
    // Once per scene: the menu has no race controller, and a search per step would walk every object.
    if (!lookedUp_) {
        // Set before the search, so a scene without a controller is remembered as searched as
        // well.
        lookedUp_ = true;
        ui_ = FindObjectOfType<game::GameUI>();
    }
    return ui_.get();
}

void TelemetryWriter::OnAfterFixedStep(float dt) {
    game::GameUI* ui = raceController();
    if (ui == nullptr || ui->playerScript.get() == nullptr) return;
    // Advanced before writing, so with 0.02 s steps the first line after the start reads 0.020 and
    // the 62nd 1.240.
    if (ui->gameStart) raceClock_ += dt;
    pauseWritten_ = false;
    writeLine(*ui, false);
}

void TelemetryWriter::OnEndOfFrame() {
    game::GameUI* ui = raceController();
    // Steps do not run at time scale 0, so the pause line has to come from the end of the frame;
    // the flag limits it to one until a step runs again.
    if (ui != nullptr && ui->playerScript.get() != nullptr && Time::timeScale() == 0.0f && !pauseWritten_) {
        pauseWritten_ = true;
        writeLine(*ui, true);
    }
    // One flush covers all the lines of the frame, however many steps it ran.
    if (wroteThisFrame_) {
        wroteThisFrame_ = false;
        if (std::fflush(file_) != 0 && !failed_) {
            failed_ = true;
            Log::Error("telemetry: writing '{}' failed: {}", path_, std::strerror(errno));
        }
    }
}

void TelemetryWriter::writeLine(const game::GameUI& ui, bool paused) {
    const game::VehicleControl& car = *ui.playerScript.get();
    const Transform& t = car.transform();
    const Vector3 p = t.position();
    // A car without a body is written with zero velocity and turn rate.
    Vector3 v{}, w{};
    if (const Rigidbody* body = car.myRigidbody.get()) {
        v = body->velocity();
        w = body->angularVelocity();
    }
    // Slip: the angle from where the car points to where it goes, in its own frame; none at a standstill.
    const Vector3 local = t.InverseTransformDirection(v);
    // The limit is a squared speed: 0.25 means 0.5 m/s over the ground, with vertical motion left
    // out. Above it, 1 m/s to the right and 10 m/s forward give a slip of about 5.71 degrees.
    const bool moving = local.x * local.x + local.z * local.z > 0.25f;
    const float slip = moving ? std::atan2(local.x, local.z) * kRad2Deg : 0.0f;
    const game::AIVehicle* tracker = ui.AIVehicleScript.get();

    Line line;
    line.number("t", raceClock_, 3);
    line.number("x", p.x, 3);
    line.number("y", p.y, 3);
    line.number("z", p.z, 3);
    line.number("speed", car.speed, 2);
    // From m/s to km/h: 10 m/s is written as 36.00.
    line.number("kmh", v.magnitude() * 3.6f, 2);
    line.number("rpm", car.motorRPM, 0);
    line.integer("gear", car.currentGear);
    line.number("steer", car.steer, 3);
    line.number("accel", car.accel, 3);
    line.flag("brake", car.brake);
    line.number("slip", slip, 2);
    line.number("yawRate", w.y * kRad2Deg, 2);
    line.flag("grounded", car.isGrounded);
    line.integer("lap", tracker != nullptr ? tracker->currentLap : 0);
    line.flag("paused", paused);
    const std::string_view s = line.finish();
    if (std::fwrite(s.data(), 1, s.size(), file_) != s.size() && !failed_) {
        failed_ = true;
        Log::Error("telemetry: writing '{}' failed: {}", path_, std::strerror(errno));
    }
    wroteThisFrame_ = true;
    ++lines_;
}

}  // namespace lap::app
