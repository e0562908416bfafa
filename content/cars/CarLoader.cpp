/*
 * Turns the car index and the listed car files into checked CarData, gathering problems in one
 * shared list instead of stopping at the first. LoadCatalog reads the index, Parse turns a file's
 * text into JSON, and FromJson fills the car section by section. A Fields reader notes the keys it
 * was asked for, so its finish must follow the last read or valid keys would be called unknown. A
 * refused value leaves its field at a fallback, so a returned car can look complete: judge it by
 * the error list. LoadCatalog hands over its catalog only when that list is empty.
 */
#include "content/cars/CarLoader.h"

#include "platform/core/DataPath.h"
#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <set>
#include <sstream>

namespace lap::content {

using nlohmann::json;

// An empty pointer means the problem concerns the whole file, so the middle part is left out
// instead of printing two colons in a row.
std::string CarError::str() const {
    if (pointer.empty()) return fmt::format("{}: {}", file, reason);
    return fmt::format("{}: {}: {}", file, pointer, reason);
}

// One problem per line with no trailing newline; an empty list gives an empty string.
std::string JoinCarErrors(const std::vector<CarError>& errors) {
    std::string out;
    for (const CarError& e : errors) {
        if (!out.empty()) out += '\n';
        out += e.str();
    }
    return out;
}

std::string CarCatalogResult::message() const { return JoinCarErrors(errors); }

namespace {

// The article is part of the name so that it reads on after "found", as in "expected a number,
// found a string".
std::string typeName(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

// The g format drops padding zeros, so a limit of 0.5 prints as 0.5 and not 0.500000; it keeps six
// significant digits.
std::string num(double v) { return fmt::format("{:g}", v); }

// Reads the fields of one JSON object, remembering which keys were used so the unknown ones can
// be reported, and appending every problem to the error list.
class Fields {
public:
    // The object, the file name and the error list are held by reference and must outlive the
    // reader; only the pointer text is its own. Readers for nested sections share the same error
    // list, so problems stay in the order they are found.
    Fields(const json& obj, std::string pointer, const std::string& file, std::vector<CarError>& errors)
        : obj_(obj), ptr_(std::move(pointer)), file_(file), errors_(errors) {}

    bool isObject() const { return obj_.is_object(); }

    // An empty key blames the object itself. Otherwise the key is appended to the pointer, so
    // "radius" in the "/wheels" reader becomes "/wheels/radius"; array readers pass keys such as
    // "gears/2" to name one entry.
    void error(const std::string& key, std::string reason) {
        errors_.push_back(CarError{file_, key.empty() ? ptr_ : ptr_ + "/" + key, std::move(reason)});
    }

    const json* get(const std::string& key, bool required) {
        // The key is marked before the lookup, so asking for an optional key is enough to make it
        // known, whether or not it is present. Asking twice does no harm because the keys form a
        // set.
        used_.insert(key);
        // Searching a value that is not an object reports nothing here; the caller that found the
        // wrong type has to report it.
        if (!obj_.is_object()) return nullptr;
        auto it = obj_.find(key);
        if (it == obj_.end()) {
            if (required) error(key, "missing");
            return nullptr;
        }
        return &*it;
    }

    // A number within [lo, hi]; `exclusiveLo` refuses lo itself (divisors).
    float number(const std::string& key, float fallback, double lo, double hi, bool required = true,
                 bool exclusiveLo = false, const char* why = nullptr) {
        const json* v = get(key, required);
        // Null covers both an absent optional key and a missing required one, which get has
        // already reported, so no second message is added.
        if (v == nullptr) return fallback;
        if (!v->is_number()) {
            error(key, fmt::format("expected a number, found {}", typeName(*v)));
            return fallback;
        }
        const double d = v->get<double>();
        if (!std::isfinite(d)) {
            error(key, "not a finite number");
            return fallback;
        }
        // Tested before the ordinary range so that the message can give the reason. For springs, 0
        // yields "0 is not above 0 (the suspension needs a spring)", while 600000 falls through to
        // "600000 is outside 0..500000".
        if (exclusiveLo && d <= lo) {
            error(key, fmt::format("{} is not above {}{}", num(d), num(lo), why ? fmt::format(" ({})", why) : ""));
            return fallback;
        }
        if (d < lo || d > hi) {
            error(key, fmt::format("{} is outside {}..{}", num(d), num(lo), num(hi)));
            return fallback;
        }
        return static_cast<float>(d);
    }

    // Always treats the key as required, so callers with an optional whole number must probe with
    // get first. The limits passed in must fit 32 bits, since the result is narrowed after the
    // range check.
    int32_t integer(const std::string& key, int32_t fallback, int64_t lo, int64_t hi) {
        const json* v = get(key, true);
        if (v == nullptr) return fallback;
        // The test is on the JSON type, not the value: 20000.0 is stored as floating point and is
        // refused as a fraction.
        if (!v->is_number_integer()) {
            error(key, fmt::format("expected a whole number, found {}", v->is_number() ? "a fraction" : typeName(*v)));
            return fallback;
        }
        // An unsigned value above the signed 64-bit maximum is capped there first. A plain cast
        // could turn it negative, and the message would then show a number the file does not
        // contain.
        const int64_t i = v->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(v->get<uint64_t>(), INT64_MAX))
                                                  : v->get<int64_t>();
        if (i < lo || i > hi) {
            error(key, fmt::format("{} is outside {}..{}", i, lo, hi));
            return fallback;
        }
        return static_cast<int32_t>(i);
    }

    bool boolean(const std::string& key, bool fallback, bool required = true) {
        const json* v = get(key, required);
        if (v == nullptr) return fallback;
        if (!v->is_boolean()) {
            error(key, fmt::format("expected true or false, found {}", typeName(*v)));
            return fallback;
        }
        return v->get<bool>();
    }

    std::string string(const std::string& key, const std::string& fallback, bool required = true) {
        const json* v = get(key, required);
        if (v == nullptr) return fallback;
        if (!v->is_string()) {
            error(key, fmt::format("expected a string, found {}", typeName(*v)));
            return fallback;
        }
        return v->get<std::string>();
    }

    // Reports the keys nobody asked for (typos must not pass silently).
    void finish() {
        // Something that is not an object has no keys to check, and iterating an array here would
        // ask for keys it does not have.
        if (!obj_.is_object()) return;
        for (auto it = obj_.begin(); it != obj_.end(); ++it)
            if (!used_.count(it.key())) error(it.key(), "unknown field");
    }

    const std::string& pointer() const { return ptr_; }

private:
    const json& obj_;
    std::string ptr_;
    const std::string& file_;
    std::vector<CarError>& errors_;
    // Every key asked for so far, including ones the file lacks; finish compares the object's keys
    // with it.
    std::set<std::string> used_;
};

// An object member: reports a missing or non-object value and returns a reader for it.
const json& objectAt(Fields& parent, const std::string& key, bool required) {
    // The fallback is static because a reference to it is returned and then kept by a Fields
    // reader. Being an empty object, it makes a missing required section report the section and
    // then each of its required fields as missing.
    static const json kEmpty = json::object();
    const json* v = parent.get(key, required);
    if (v == nullptr) return kEmpty;
    if (!v->is_object()) {
        parent.error(key, fmt::format("expected an object, found {}", typeName(*v)));
        return kEmpty;
    }
    return *v;
}

// Use the result only when ok is true. It is false for an absent key, a wrong type, too few
// entries or any bad entry, and in the last case the returned vector holds just the good values,
// so its positions no longer match the file.
std::vector<float> numberArray(Fields& f, const std::string& key, bool required, size_t minCount, double lo, double hi,
                               bool& ok) {
    ok = false;
    std::vector<float> out;
    const json* v = f.get(key, required);
    if (v == nullptr) return out;
    if (!v->is_array()) {
        f.error(key, fmt::format("expected an array of numbers, found {}", typeName(*v)));
        return out;
    }
    if (v->size() < minCount) {
        f.error(key, fmt::format("has {} entries, needs at least {}", v->size(), minCount));
        return out;
    }
    bool good = true;
    for (size_t i = 0; i < v->size(); ++i) {
        const json& e = (*v)[i];
        const std::string at = fmt::format("{}/{}", key, i);
        if (!e.is_number()) {
            f.error(at, fmt::format("expected a number, found {}", typeName(e)));
            good = false;
            // Carries on past a bad entry so that one run reports them all, each under its own
            // index.
            continue;
        }
        const double d = e.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) {
            f.error(at, fmt::format("{} is outside {}..{}", num(d), num(lo), num(hi)));
            good = false;
            continue;
        }
        out.push_back(static_cast<float>(d));
    }
    ok = good;
    return out;
}

// Each field's present value is its own fallback, so a refused number keeps the CarSetting
// default. The zero limits marked exclusive belong to values where zero would stop the car working
// or be divided by.
void readSetting(Fields& f, game::VehicleControl::CarSetting& s) {
    s.springs = f.number("springs", s.springs, 0.0, 500000.0, true, true, "the suspension needs a spring");
    s.dampers = f.number("dampers", s.dampers, 0.0, 100000.0);
    s.carPower = f.number("carPower", s.carPower, 0.0, 5000.0, true, true, "the engine needs power");
    s.shiftPower = f.number("shiftPower", s.shiftPower, 0.0, 5000.0);
    s.brakePower = f.number("brakePower", s.brakePower, 0.0, 200000.0, true, true, "the car must be able to brake");
    {
        bool ok = false;
        const std::vector<float> c = numberArray(f, "shiftCentre", true, 3, -5.0, 5.0, ok);
        // Fewer than three entries were already reported by numberArray and leave ok false; this
        // catches only longer arrays, such as four numbers, before the first three are taken.
        if (ok && c.size() != 3) f.error("shiftCentre", fmt::format("has {} entries, needs exactly 3 (x, y, z)", c.size()));
        else if (ok) s.shiftCentre = {c[0], c[1], c[2]};
    }
    s.maxSteerAngle = f.number("maxSteerAngle", s.maxSteerAngle, 0.0, 60.0, true, true,
                               "steering authority divides the speed by it");
    s.shiftDownRPM = f.number("shiftDownRPM", s.shiftDownRPM, 0.0, 10000.0, true, true);
    s.shiftUpRPM = f.number("shiftUpRPM", s.shiftUpRPM, 0.0, 10000.0, true, true);
    s.idleRPM = f.number("idleRPM", s.idleRPM, 0.0, 10000.0);
    s.stiffness = f.number("stiffness", s.stiffness, 0.0, 100.0, true, true, "tyres without stiffness have no grip");
    s.automatic = f.boolean("automatic", s.automatic);
    bool ok = false;
    // Two entries are the least that can hold one reverse and one forward gear.
    std::vector<float> g = numberArray(f, "gears", true, 2, -100.0, 100.0, ok);
    if (ok) {
        bool good = true;
        // Index 0 is reverse, and the sign carries the direction: [-3, 3.2, 1.5] passes, while
        // [-3, 3.2, 0] is refused at gears/2.
        if (g[0] >= 0.0f) {
            f.error("gears/0", fmt::format("{} is the reverse gear and must be below 0", num(g[0])));
            good = false;
        }
        for (size_t i = 1; i < g.size(); ++i) {
            if (g[i] <= 0.0f) {
                f.error(fmt::format("gears/{}", i), fmt::format("{} is a forward gear and must be above 0", num(g[i])));
                good = false;
            }
        }
        // The table is replaced as a whole or not at all, so one bad ratio leaves all the default
        // gears in place instead of a mix.
        if (good) s.gears = std::move(g);
    }
}

// The optional "engineVoice" block: a preset, then single values over it.
void readEngineVoice(Fields& f, EngineVoice& v) {
    // The preset has to come first: the single values below use the current contents of v as
    // fallbacks, so loading a preset after them would overwrite what the file set.
    const json* p = f.get("preset", false);
    if (p != nullptr) {
        if (!p->is_string()) {
            f.error("preset", fmt::format("expected a preset name (a string), found {}", typeName(*p)));
        } else if (!EngineVoice::FromPreset(p->get<std::string>(), &v)) {
            std::string known;
            for (const std::string& n : EngineVoice::PresetNames()) known += (known.empty() ? "" : ", ") + n;
            f.error("preset", fmt::format("\"{}\" is not an engine voice (known: {})", p->get<std::string>(), known));
        }
    }
    // The probe is needed because integer treats its key as required and would report an absent
    // "cylinders" as missing.
    if (f.get("cylinders", false) != nullptr)
        v.cylinders = f.integer("cylinders", v.cylinders, EngineVoice::kMinCylinders, EngineVoice::kMaxCylinders);
    v.rpmScale = f.number("rpmScale", v.rpmScale, EngineVoice::kMinRpmScale, EngineVoice::kMaxRpmScale, false);
    v.irregularity = f.number("irregularity", v.irregularity, 0.0, 1.0, false);
    v.roughness = f.number("roughness", v.roughness, 0.0, 1.0, false);
    v.whine = f.number("whine", v.whine, 0.0, 1.0, false);
    v.bass = f.number("bass", v.bass, EngineVoice::kMinBass, EngineVoice::kMaxBass, false);
    v.turbo = f.number("turbo", v.turbo, 0.0, 1.0, false);
}

}  // namespace

CarData CarLoader::FromJson(const json& j, const std::string& file, std::vector<CarError>& errors) {
    CarData c;
    c.file = file;
    // The list may already hold problems of other cars, so this mark lets the log line at the end
    // count only this car's.
    const size_t firstError = errors.size();
    if (!j.is_object()) {
        errors.push_back(CarError{file, "", fmt::format("expected a JSON object, found {}", typeName(j))});
        return c;
    }
    Fields f(j, "", file, errors);
    c.id = f.string("id", "");
    c.Name = f.string("Name", "");
    // Only an empty string is new here; a missing or wrongly typed Name was reported when it was
    // read. The probe also protects the const lookup j["Name"], which must not be made on an
    // absent key.
    if (f.get("Name", false) != nullptr && j["Name"].is_string() && c.Name.empty()) f.error("Name", "is empty");
    c.price = f.integer("price", 0, 0, 100000000);
    {
        Fields s(objectAt(f, "stats", true), "/stats", file, errors);
        c.stats.maxSpeed = s.number("maxSpeed", c.stats.maxSpeed, 0.0, 1000.0);
        c.stats.braking = s.number("braking", c.stats.braking, 0.0, 100000.0);
        c.stats.steering = s.number("steering", c.stats.steering, 0.0, 1000.0);
        s.finish();
    }
    {
        // The fallback is itself a valid mode, so a missing or non-string value is reported once
        // by the reader and then takes the first branch. Only a string that names no mode reaches
        // the error.
        const std::string m = f.string("vehicleMode", "Player");
        if (m == "Player") c.vehicleMode = game::VehicleMode::Player;
        else if (m == "AICar") c.vehicleMode = game::VehicleMode::AICar;
        else if (j.contains("vehicleMode") && j["vehicleMode"].is_string())
            f.error("vehicleMode", fmt::format("\"{}\" is not Player or AICar", m));
        const std::string cm = f.string("controMode", "simple");
        if (cm == "simple") c.controMode = game::ControlMode::simple;
        else if (cm == "touch") c.controMode = game::ControlMode::touch;
        else if (j.contains("controMode") && j["controMode"].is_string())
            f.error("controMode", fmt::format("\"{}\" is not simple or touch", cm));
    }
    c.mass = f.number("mass", c.mass, 300.0, 5000.0);
    c.drag = f.number("drag", c.drag, 0.0, 2.0);
    c.angularDrag = f.number("angularDrag", c.angularDrag, 0.0, 20.0);
    c.gripCeiling = f.number("gripCeiling", c.gripCeiling, 1.0, 2.0);
    // The default of 0 lies outside 0.5..4 on purpose: it means the key was absent, and a file
    // cannot write it. waypointReach uses 0 in the same way below its minimum of 1.
    c.yawInertia = f.number("yawInertia", c.yawInertia, 0.5, 4.0, false);
    c.waypointReach = f.number("waypointReach", c.waypointReach, 1.0, 20.0, false);
    {
        Fields w(objectAt(f, "wheels", true), "/wheels", file, errors);
        c.wheels.radius = w.number("radius", c.wheels.radius, 0.2, 0.8);
        c.wheels.weight = w.number("weight", c.wheels.weight, 0.0, 5000.0, true, true, "a wheel needs mass to spin");
        c.wheels.distance = w.number("distance", c.wheels.distance, 0.05, 0.6);
        c.wheels.width = w.number("width", c.wheels.width, 0.1, 0.6);
        c.wheels.wheelbase = w.number("wheelbase", c.wheels.wheelbase, 1.5, 4.5);
        c.wheels.track = w.number("track", c.wheels.track, 1.0, 2.5);
        c.wheels.frontWheelDrive = w.boolean("frontWheelDrive", true);
        c.wheels.backWheelDrive = w.boolean("backWheelDrive", true);
        // Both flags fall back to true, so they can both be false only when the file says so. That
        // also means j["wheels"] is not looked up when the section is missing, because the earlier
        // conditions have already failed.
        if (w.isObject() && !c.wheels.frontWheelDrive && !c.wheels.backWheelDrive &&
            j["wheels"].contains("frontWheelDrive") && j["wheels"].contains("backWheelDrive"))
            w.error("", "no driven axle: frontWheelDrive and backWheelDrive are both false");
        w.finish();
    }
    {
        // An absent block is no error and leaves the CarTyresData defaults; a block with some keys
        // changes just those.
        const json* t = f.get("tyres", false);
        if (t != nullptr && !t->is_object()) f.error("tyres", fmt::format("expected an object, found {}", typeName(*t)));
        if (t != nullptr && t->is_object()) {
            Fields tf(*t, "/tyres", file, errors);
            c.tyres.forwardGrip = tf.number("forwardGrip", c.tyres.forwardGrip, 0.1, 20.0, false);
            c.tyres.backGrip = tf.number("backGrip", c.tyres.backGrip, 0.5, 1.5, false);
            c.tyres.relaxation = tf.number("relaxation", c.tyres.relaxation, 0.0, 3.0, false);
            c.tyres.antiLock = tf.boolean("antiLock", c.tyres.antiLock, false);
            c.tyres.tractionControl = tf.number("tractionControl", c.tyres.tractionControl, 0.0, 1.0, false);
            c.tyres.brakeScale = tf.number("brakeScale", c.tyres.brakeScale, 0.01, 1.0, false);
            tf.finish();
        }
    }
    {
        Fields s(objectAt(f, "setting", true), "/setting", file, errors);
        readSetting(s, c.setting);
        s.finish();
        const auto& st = c.setting;
        // These comparisons need both values, so they follow readSetting, and they use what was
        // stored: if shiftUpRPM was refused, its default is compared and can cause a second
        // message. Equal values fail too, since idle 900 with shift-up 900 would make the divisor
        // zero.
        if (st.shiftUpRPM <= st.idleRPM)
            s.error("shiftUpRPM", fmt::format("{} must be above idleRPM {} (the engine pitch divides by the difference)",
                                              num(st.shiftUpRPM), num(st.idleRPM)));
        if (st.shiftDownRPM >= st.shiftUpRPM)
            s.error("shiftDownRPM", fmt::format("{} must be below shiftUpRPM {} (the gearbox would hunt)",
                                                num(st.shiftDownRPM), num(st.shiftUpRPM)));
    }
    {
        const json* e = f.get("engine", false);
        if (e != nullptr && !e->is_object()) f.error("engine", fmt::format("expected an object, found {}", typeName(*e)));
        if (e != nullptr && e->is_object()) {
            Fields ef(*e, "/engine", file, errors);
            bool ok = false;
            // Up to 8: a garage car may carry its torque in the curve, with carPower a fraction of
            // the usual figure, so that each +5 power upgrade is worth more (see data/cars).
            std::vector<float> t = numberArray(ef, "efficiencyTable", false, 1, 0.0, 8.0, ok);
            // An absent or faulty table leaves the vector empty, which stands for the car's
            // default table. An empty array in the file is refused, because at least one entry is
            // asked for.
            if (ok) c.efficiencyTable = std::move(t);
            c.efficiencyTableStep = ef.number("efficiencyTableStep", c.efficiencyTableStep, 0.0, 10000.0, false, true,
                                              "the efficiency band divides the engine speed by it");
            ef.finish();
        }
    }
    {
        const json* e = f.get("engineVoice", false);
        if (e != nullptr && !e->is_object()) f.error("engineVoice", fmt::format("expected an object, found {}", typeName(*e)));
        if (e != nullptr && e->is_object()) {
            Fields vf(*e, "/engineVoice", file, errors);
            readEngineVoice(vf, c.engineVoice);
            vf.finish();
        }
    }
    {
        const json& b = objectAt(f, "body", true);
        // Works on a copy because the wheel keys are removed and rewritten below, while the source
        // is const and may be the shared empty object.
        json body = b;
        // The wheel figures have one source, "/wheels". A copy in the body is reported and erased,
        // then the checked values are put in, so the drawn wheels match the simulated ones and
        // override those of the body preset. The wheels section must therefore be read before this
        // block.
        for (const char* k : {"wheelRadius", "wheelWidth", "wheelbase", "track"}) {
            if (body.contains(k)) {
                errors.push_back(CarError{file, std::string("/body/") + k, "set in /wheels, not in the body"});
                body.erase(k);
            }
        }
        body["wheelRadius"] = c.wheels.radius;
        body["wheelWidth"] = c.wheels.width;
        body["wheelbase"] = c.wheels.wheelbase;
        body["track"] = c.wheels.track;
        std::vector<std::string> bodyErrors;
        c.body = CarBodyDescFromJson(body, "/body", bodyErrors);
        for (std::string& be : bodyErrors) {
            // "<pointer>: <reason>"
            const size_t colon = be.find(": ");
            if (colon == std::string::npos) errors.push_back(CarError{file, "/body", be});
            else errors.push_back(CarError{file, be.substr(0, colon), be.substr(colon + 2)});
        }
    }
    // Runs last because each block above marks its section as used when it asks for it; any
    // earlier, the sections still to come would be reported as unknown fields.
    f.finish();
    if (errors.size() > firstError) Log::Debug("car file {}: {} problem(s)", file, errors.size() - firstError);
    return c;
}

// Text that does not parse yields one error and a default car that carries only its file path, so
// later messages can still name the file.
CarData CarLoader::Parse(std::string_view text, const std::string& file, std::vector<CarError>& errors) {
    json j;
    try {
        j = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        errors.push_back(CarError{file, "", fmt::format("not valid JSON: {}", e.what())});
        CarData c;
        c.file = file;
        return c;
    }
    return FromJson(j, file, errors);
}

std::string CarLoader::DataDir() { return GameDataDir().string(); }

namespace {

// Binary mode keeps the bytes as stored. An empty file counts as read and gives an empty string,
// which the JSON parser then rejects with its own message.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return static_cast<bool>(in) || in.eof();
}

}  // namespace

CarCatalogResult CarLoader::LoadCatalog(const std::string& dataDir) {
    namespace fs = std::filesystem;
    CarCatalogResult r;
    const std::string dir = dataDir + "/cars";
    const std::string indexPath = dir + "/index.json";
    std::string text;
    if (!readFile(indexPath, text)) {
        r.errors.push_back(CarError{indexPath, "", "cannot be read"});
        return r;
    }
    json index;
    try {
        index = json::parse(text);
    } catch (const json::parse_error& e) {
        r.errors.push_back(CarError{indexPath, "", fmt::format("not valid JSON: {}", e.what())});
        return r;
    }
    CarCatalog cat;
    // Holds two kinds of entry: "player:sprint" to find repeats within one list, and plain
    // "sprint" to tell later which files on disk are listed at all.
    std::set<std::string> listed;
    Fields f(index, "", indexPath, r.errors);
    if (!index.is_object()) {
        r.errors.push_back(CarError{indexPath, "", fmt::format("expected a JSON object, found {}", typeName(index))});
        return r;
    }
    for (const char* listName : {"player", "opponent"}) {
        const json* list = f.get(listName, true);
        // The missing list was already reported by get; the loop goes on so that the other list is
        // still checked.
        if (list == nullptr) continue;
        if (!list->is_array() || list->empty()) {
            f.error(listName, "expected a non-empty array of car ids");
            continue;
        }
        std::vector<CarData>& out = std::string(listName) == "player" ? cat.player : cat.opponent;
        for (size_t i = 0; i < list->size(); ++i) {
            const json& idv = (*list)[i];
            const std::string at = fmt::format("{}/{}", listName, i);
            if (!idv.is_string() || idv.get<std::string>().empty()) {
                f.error(at, "expected a car id (a non-empty string)");
                continue;
            }
            const std::string id = idv.get<std::string>();
            // The id becomes part of a path, so separators and dots are refused: "../sprint" or
            // "sprint.json" would not name a file directly in the cars folder once ".json" is
            // added.
            if (id.find_first_of("/\\.") != std::string::npos) {
                f.error(at, fmt::format("\"{}\" is not a plain file stem", id));
                continue;
            }
            // The list name is part of the key, so one car may stand in both lists but only once
            // in each.
            if (!listed.insert(std::string(listName) + ":" + id).second) {
                f.error(at, fmt::format("\"{}\" is listed twice", id));
                continue;
            }
            // Recorded before the file is read, so that a listed file which fails to open is not
            // reported a second time as unlisted.
            listed.insert(id);
            const std::string path = dir + "/" + id + ".json";
            std::string carText;
            if (!readFile(path, carText)) {
                r.errors.push_back(CarError{path, "", fmt::format("cannot be read (listed as {} in {})", at, indexPath)});
                continue;
            }
            CarData c = Parse(carText, path, r.errors);
            if (!c.id.empty() && c.id != id)
                r.errors.push_back(CarError{path, "/id", fmt::format("\"{}\" does not match the file name \"{}\"", c.id, id)});
            // A car with problems is still added, which lets the Name check below cover it; the
            // errors keep the catalog from being handed over.
            out.push_back(std::move(c));
        }
    }
    f.finish();
    // Player cars share texture keys by Name; two garage cars with one Name would share purchases.
    for (size_t i = 0; i < cat.player.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (!cat.player[i].Name.empty() && cat.player[i].Name == cat.player[k].Name)
                r.errors.push_back(CarError{cat.player[i].file, "/Name",
                                            fmt::format("\"{}\" is already the Name of {} (texture purchases would be shared)",
                                                        cat.player[i].Name, cat.player[k].file)});
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception. The order of entries is up to the file system, so these last messages may come in
    // varying order.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".json") continue;
        const std::string stem = entry.path().stem().string();
        if (stem == "index") continue;
        if (!listed.count(stem))
            r.errors.push_back(CarError{entry.path().string(), "", fmt::format("is not listed in {}", indexPath)});
    }
    // All or nothing: one problem in any file, even one that is merely unlisted, keeps the whole
    // catalog back, so car numbers cannot shift because a faulty car was dropped.
    if (r.errors.empty()) r.catalog = std::move(cat);
    return r;
}

}  // namespace lap::content
