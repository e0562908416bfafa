/*
 * Stores a race as compact lists and turns them into bytes and back. Recording merges equal frames
 * into runs and keeps only the steps where the inputs change, while the totals count every frame
 * and step. Playback finds an index again by walking those lists with cursors. Encode and Decode
 * go through the fields in the same order, using the small Writer and Reader below, and Decode
 * checks what it reads before it hands out a replay. Floats are compared and stored by bit pattern
 * throughout, so that playback gets exactly the recorded values.
 */
#include "game/race/Replay.h"

#include <bit>
#include <cstring>
#include <fmt/format.h>

namespace lap::game {

namespace {

constexpr char kMagic[4] = {'L', 'P', 'R', 'P'};
// Sanity bounds against a damaged or hostile file (a race is minutes, not days).
constexpr uint64_t kMaxCount = 10'000'000;
constexpr uint64_t kMaxString = 1u << 20;

// Multi-byte values are split by shifting, low byte first, so the file does not depend on the
// machine's byte order.
class Writer {
public:
    void bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    // Seven bits to a byte, lowest group first, with the top bit set while more follow: 300
    // becomes 0xAC 0x02. Values below 128 take one byte.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    // Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and small negative
    // numbers stay short.
    void svarint(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void f32(float v) {
        const uint32_t b = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(b >> (8 * i)));
    }
    void f64(double v) {
        const uint64_t b = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(b >> (8 * i)));
    }
    void str(std::string_view s) {
        varint(s.size());
        bytes(s.data(), s.size());
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Keeps the first error and ignores later ones, so a caller can read several fields in a row and
// test failed() afterwards. Reading at the end of the input yields 0 and sets the error; it never
// goes past the end.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }
    uint8_t u8() {
        if (pos_ >= in_.size()) {
            fail(fmt::format("the file ends early (at byte {})", pos_));
            return 0;
        }
        return static_cast<uint8_t>(in_[pos_++]);
    }
    uint64_t varint() {
        uint64_t v = 0;
        // Ten groups of seven bits are enough for 64 bits. If the tenth byte still says that more
        // follow, the number is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = u8();
            if (failed()) return 0;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
        fail(fmt::format("a number at byte {} is too long", pos_));
        return 0;
    }
    int64_t svarint() {
        const uint64_t u = varint();
        // Undoes the writer's folding: 3 gives 1 ^ -1 = -2.
        return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
    }
    // Returns 0 after a failure, so a loop bounded by the count does not start.
    uint64_t count(const char* what) {
        const uint64_t n = varint();
        if (n > kMaxCount) fail(fmt::format("{} count {} is not a race's", what, n));
        return failed() ? 0 : n;
    }
    float f32() {
        uint32_t b = 0;
        for (int i = 0; i < 4; ++i) b |= static_cast<uint32_t>(u8()) << (8 * i);
        return std::bit_cast<float>(b);
    }
    double f64() {
        uint64_t b = 0;
        for (int i = 0; i < 8; ++i) b |= static_cast<uint64_t>(u8()) << (8 * i);
        return std::bit_cast<double>(b);
    }
    std::string str() {
        const uint64_t n = varint();
        if (failed()) return {};
        // Compares n with the bytes left rather than adding it to pos_, because a huge n could
        // wrap the sum around. pos_ never exceeds the size, so the subtraction cannot wrap either.
        if (n > kMaxString || n > in_.size() - pos_) {
            fail(fmt::format("a text at byte {} runs past the end of the file", pos_));
            return {};
        }
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    std::string_view in_;
    size_t pos_ = 0;
    std::string error_;
};

// Field mask of a step change: which inputs differ from the step before.
enum : uint8_t { kSteer = 1, kAccel = 2, kBrake = 4, kShift = 8, kGear = 16, kBrakeOn = 32, kShiftOn = 64 };

}  // namespace

void Replay::AddFrame(float seconds, bool scaled) {
    ++frameTotal_;
    // Only the latest run can grow. Frames of lengths A, A, B, A therefore make three runs, which
    // keeps their order.
    if (!frames_.empty() && std::bit_cast<uint32_t>(frames_.back().seconds) == std::bit_cast<uint32_t>(seconds) &&
        frames_.back().scaled == scaled) {
        ++frames_.back().count;
        return;
    }
    frames_.push_back({1, seconds, scaled});
}

void Replay::AddStep(const DriverInputs& inputs) {
    // The step number advances even when nothing is stored below, so unchanged steps still count
    // in stepTotal_.
    const uint32_t step = static_cast<uint32_t>(stepTotal_++);
    const DriverInputs previous = steps_.empty() ? DriverInputs{} : steps_.back().inputs;
    // Bit patterns, not values: -0 and 0 steer the same but must replay as recorded.
    const bool same = std::bit_cast<uint32_t>(previous.steer) == std::bit_cast<uint32_t>(inputs.steer) &&
                      std::bit_cast<uint32_t>(previous.accel) == std::bit_cast<uint32_t>(inputs.accel) &&
                      previous.brake == inputs.brake && previous.shift == inputs.shift && previous.gear == inputs.gear;
    // The first step is stored even if it equals the default inputs, so a recorded list begins at
    // step 0. If the inputs then change only at step 10, the list holds steps 0 and 10.
    if (same && !steps_.empty()) return;
    steps_.push_back({step, inputs});
}

void Replay::Reserve(size_t frameRuns, size_t stepChanges) {
    frames_.reserve(frameRuns);
    steps_.reserve(stepChanges);
    actions_.reserve(64);
}

void Replay::AddAction(uint32_t frame, RaceAction action) { actions_.push_back({frame, action}); }

// Frames past the end come back as zero length with game time stopped. The cursor is changed from
// a const method, so two readers of one replay share it; results stay right, but alternating
// between distant indices makes it walk again.
Replay::Frame Replay::frameAt(size_t index) const {
    if (frames_.empty() || index >= frameTotal_) return {0.0f, false};
    // The cursor only walks forward, so an earlier index starts again from the first run.
    if (index < frameRunStart_) frameRun_ = 0, frameRunStart_ = 0;
    // frameRunStart_ is the index of the current run's first frame. With runs of 3 and 5 frames,
    // index 4 steps over the first run and stops in the second, which starts at 3. The range check
    // above ensures that a run is found.
    while (frameRun_ < frames_.size() && index >= frameRunStart_ + frames_[frameRun_].count)
        frameRunStart_ += frames_[frameRun_++].count;
    const FrameRun& r = frames_[frameRun_];
    return {r.seconds, r.scaled};
}

DriverInputs Replay::stepAt(size_t index) const {
    if (steps_.empty()) return {};
    // Starts over when the cursor lies beyond the list or at a change later than index. The walk
    // then stops at the last change not after index, whose inputs hold until the next one and,
    // after the final change, for good.
    if (stepChange_ >= steps_.size() || steps_[stepChange_].step > index) stepChange_ = 0;
    while (stepChange_ + 1 < steps_.size() && steps_[stepChange_ + 1].step <= index) ++stepChange_;
    return steps_[stepChange_].inputs;
}

// Scans the whole list on each call and keeps the recorded order when one frame has several
// actions.
std::vector<RaceAction> Replay::actionsAt(uint32_t frame) const {
    std::vector<RaceAction> out;
    for (const Action& a : actions_)
        if (a.frame == frame) out.push_back(a.action);
    return out;
}

// Decode reads these fields in exactly this order with the same encodings, so a change here needs
// the matching change there and a new kFormatVersion.
std::string Replay::Encode() const {
    Writer w;
    w.bytes(kMagic, sizeof kMagic);
    w.varint(kFormatVersion);
    w.str(build.gameVersion);
    w.str(build.buildId);
    w.varint(build.dataHash);
    w.varint(seed);
    w.svarint(level);
    w.u8(desktopControls ? 1 : 0);
    w.f64(clock.time);
    w.f64(clock.unscaledTime);
    w.f64(clock.fixedTime);
    w.f64(clock.levelLoadTime);
    w.f64(clock.accumulator);
    w.varint(clock.frameCount);
    w.varint(store.size());
    for (const ReplayValue& v : store) {
        w.str(v.key);
        w.u8(static_cast<uint8_t>(v.type));
        if (v.type == ReplayValue::Type::Int) w.svarint(v.i);
        else if (v.type == ReplayValue::Type::Float) w.f32(v.f);
        else w.str(v.s);
    }
    w.varint(frames_.size());
    for (const FrameRun& r : frames_) {
        w.varint(r.count);
        w.f32(r.seconds);
        w.u8(r.scaled ? 1 : 0);
    }
    w.varint(steps_.size());
    DriverInputs previous{};
    uint32_t lastStep = 0;
    for (size_t k = 0; k < steps_.size(); ++k) {
        const StepChange& c = steps_[k];
        // Stores the distance from the previous change: steps 0, 10 and 250 are written as 0, 10
        // and 240, which mostly keeps them to a byte or two.
        w.varint(c.step - lastStep);
        lastStep = c.step;
        const bool first = k == 0;
        // The mask tells the reader which values follow. The first change writes steer, accel and
        // gear in full, so decoding does not depend on the defaults. A later change that only
        // presses the brake, with shift off, is mask 4 + 8 + 32 = 44 and no values.
        uint8_t mask = 0;
        if (first || std::bit_cast<uint32_t>(c.inputs.steer) != std::bit_cast<uint32_t>(previous.steer)) mask |= kSteer;
        if (first || std::bit_cast<uint32_t>(c.inputs.accel) != std::bit_cast<uint32_t>(previous.accel)) mask |= kAccel;
        if (first || c.inputs.gear != previous.gear) mask |= kGear;
        mask |= kBrake | kShift;  // two flag bits ride in the mask byte for free
        if (c.inputs.brake) mask |= kBrakeOn;
        if (c.inputs.shift) mask |= kShiftOn;
        w.u8(mask);
        if (mask & kSteer) w.f32(c.inputs.steer);
        if (mask & kAccel) w.f32(c.inputs.accel);
        if (mask & kGear) w.svarint(c.inputs.gear);
        previous = c.inputs;
    }
    // The total is written on its own because the last change can lie well before the last step.
    w.varint(stepTotal_);
    w.varint(actions_.size());
    for (const Action& a : actions_) {
        w.varint(a.frame);
        w.u8(static_cast<uint8_t>(a.action));
    }
    w.str(resultLine);
    return w.take();
}

// Fills a local replay and moves it into the result only after the last check, so a failure at any
// point leaves the result with an error and no replay.
Replay::DecodeResult Replay::Decode(std::string_view bytes) {
    DecodeResult out;
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        out.error = "not a Lapline replay";
        return out;
    }
    Reader r(bytes.substr(sizeof kMagic));
    const uint64_t version = r.varint();
    // The version is judged before anything else is read, since the layout of the rest depends on
    // it. A version that could not be read falls through to the damage report at the end.
    if (!r.failed() && version != kFormatVersion) {
        out.error = fmt::format("replay format {} is not this game's ({})", version, kFormatVersion);
        return out;
    }
    Replay p;
    p.build.gameVersion = r.str();
    p.build.buildId = r.str();
    p.build.dataHash = r.varint();
    p.seed = r.varint();
    p.level = static_cast<int32_t>(r.svarint());
    p.desktopControls = r.u8() != 0;
    p.clock.time = r.f64();
    p.clock.unscaledTime = r.f64();
    p.clock.fixedTime = r.f64();
    p.clock.levelLoadTime = r.f64();
    p.clock.accumulator = r.f64();
    p.clock.frameCount = r.varint();
    // The count is read once, in the loop's initialiser, and failed() is tested on each turn, so a
    // cut-off file stops the loop instead of filling the list up to the claimed count.
    for (uint64_t n = r.count("setting"), k = 0; k < n && !r.failed(); ++k) {
        ReplayValue v;
        v.key = r.str();
        const uint8_t type = r.u8();
        if (type == static_cast<uint8_t>(ReplayValue::Type::Int)) {
            v.type = ReplayValue::Type::Int;
            v.i = static_cast<int32_t>(r.svarint());
        } else if (type == static_cast<uint8_t>(ReplayValue::Type::Float)) {
            v.type = ReplayValue::Type::Float;
            v.f = r.f32();
        } else if (type == static_cast<uint8_t>(ReplayValue::Type::String)) {
            v.type = ReplayValue::Type::String;
            v.s = r.str();
        } else {
            // An unknown type has to end the decoding, because the length of its value is unknown
            // and the following fields could not be found.
            r.fail(fmt::format("setting '{}' has an unknown type {}", v.key, type));
        }
        p.store.push_back(std::move(v));
    }
    for (uint64_t n = r.count("frame run"), k = 0; k < n && !r.failed(); ++k) {
        FrameRun run{};
        const uint64_t count = r.varint();
        run.seconds = r.f32();
        run.scaled = r.u8() != 0;
        // AddFrame never makes an empty run. The cast below may shorten a refused count, but that
        // replay is then discarded.
        if (count == 0 || count > kMaxCount) r.fail("a run of frames is empty or too long");
        run.count = static_cast<uint32_t>(count);
        p.frames_.push_back(run);
        p.frameTotal_ += run.count;
    }
    DriverInputs previous{};
    uint64_t step = 0;
    for (uint64_t n = r.count("input change"), k = 0; k < n && !r.failed(); ++k) {
        step += r.varint();
        const uint8_t mask = r.u8();
        // Values whose mask bit is clear carry over from the previous change. The others must be
        // read in the order steer, accel, gear, as they were written.
        DriverInputs in = previous;
        if (mask & kSteer) in.steer = r.f32();
        if (mask & kAccel) in.accel = r.f32();
        in.brake = (mask & kBrakeOn) != 0;
        in.shift = (mask & kShiftOn) != 0;
        if (mask & kGear) in.gear = static_cast<int32_t>(r.svarint());
        // Steps must rise strictly, because stepAt walks them in order; a distance of 0 is allowed
        // only for the first change. The upper limit also means that an accepted step fits in 32
        // bits.
        if (step > kMaxCount || (!p.steps_.empty() && step <= p.steps_.back().step && k > 0))
            r.fail("input changes are out of order");
        p.steps_.push_back({static_cast<uint32_t>(step), in});
        previous = in;
    }
    p.stepTotal_ = r.count("step");
    // Steps count from 0, so a last change at step 10 needs a total of at least 11.
    if (!p.steps_.empty() && p.stepTotal_ <= p.steps_.back().step) r.fail("the step count does not cover the inputs");
    for (uint64_t n = r.count("action"), k = 0; k < n && !r.failed(); ++k) {
        const uint64_t frame = r.varint();
        const uint8_t a = r.u8();
        // These limits are the first and last values of RaceAction and have to follow if the enum
        // grows.
        if (a < 1 || a > 4) r.fail(fmt::format("unknown race action {}", a));
        // Action frames count from 1, with 0 for before the first frame, so in a replay of 100
        // frames both 0 and 100 are accepted.
        if (frame > p.frameTotal_) r.fail("a race action lies after the last frame");
        p.actions_.push_back({static_cast<uint32_t>(frame), static_cast<RaceAction>(a)});
    }
    p.resultLine = r.str();
    // Leftover bytes count as damage too, even when every field was read without an error.
    if (!r.failed() && !r.atEnd()) r.fail("unexpected bytes after the replay");
    if (r.failed()) {
        out.error = "damaged replay: " + r.error();
        return out;
    }
    out.replay = std::move(p);
    return out;
}

// Reports only the first difference, from the broadest to the narrowest; the data hash is compared
// once the version and build id agree.
std::string Replay::MismatchWith(const ReplayBuild& current) const {
    if (build.gameVersion != current.gameVersion)
        return fmt::format("it was recorded by {}, this is {}", build.gameVersion, current.gameVersion);
    if (build.buildId != current.buildId)
        return fmt::format("it was recorded by another build of the game (build {}, this is {})",
                           build.buildId.empty() ? "unknown" : build.buildId, current.buildId.empty() ? "unknown" : current.buildId);
    if (build.dataHash != current.dataHash) return "the game's car or track files changed since it was recorded";
    return {};
}

// Comparing bits makes -0 differ from 0 and lets a NaN equal itself, as an exact round trip
// through the file requires. The read cursors are left out, so a replay that has been partly
// played still equals an unread copy.
bool Replay::operator==(const Replay& o) const {
    auto sameValue = [](const ReplayValue& a, const ReplayValue& b) {
        return a.key == b.key && a.type == b.type && a.i == b.i && std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f) &&
               a.s == b.s;
    };
    if (store.size() != o.store.size()) return false;
    for (size_t k = 0; k < store.size(); ++k)
        if (!sameValue(store[k], o.store[k])) return false;
    // The sizes are compared first because the loops below index both replays with the same k.
    if (frames_.size() != o.frames_.size() || steps_.size() != o.steps_.size() || actions_.size() != o.actions_.size())
        return false;
    for (size_t k = 0; k < frames_.size(); ++k)
        if (frames_[k].count != o.frames_[k].count || frames_[k].scaled != o.frames_[k].scaled ||
            std::bit_cast<uint32_t>(frames_[k].seconds) != std::bit_cast<uint32_t>(o.frames_[k].seconds))
            return false;
    for (size_t k = 0; k < steps_.size(); ++k)
        if (steps_[k].step != o.steps_[k].step || !(steps_[k].inputs == o.steps_[k].inputs)) return false;
    for (size_t k = 0; k < actions_.size(); ++k)
        if (actions_[k].frame != o.actions_[k].frame || actions_[k].action != o.actions_[k].action) return false;
    return build.gameVersion == o.build.gameVersion && build.buildId == o.build.buildId && build.dataHash == o.build.dataHash &&
           seed == o.seed && level == o.level && desktopControls == o.desktopControls && resultLine == o.resultLine && frameTotal_ == o.frameTotal_ &&
           stepTotal_ == o.stepTotal_ &&
           std::bit_cast<uint64_t>(clock.time) == std::bit_cast<uint64_t>(o.clock.time) &&
           std::bit_cast<uint64_t>(clock.accumulator) == std::bit_cast<uint64_t>(o.clock.accumulator) &&
           clock.frameCount == o.clock.frameCount;
}

}  // namespace lap::game
