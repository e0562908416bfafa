/*
 * Drives the car loader with good and broken input and checks what it hands back: filled car data,
 * or errors that carry a file, a JSON pointer and a reason. The tests up to the shipped catalog
 * mostly patch a copy of one valid car in memory and pass it to `FromJson`, so a failure points at
 * the patched field. The later tests write whole car folders to a scratch directory and go through
 * `LoadCatalog`, which adds the rules between files: index order, unique entries and matching ids.
 * Both halves compare parts of the reason text, so rewording a loader message can fail a test
 * here.
 */
#include "content/cars/CarLoader.h"
#include "tests/support/CarFileFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace lap;
using namespace lap::content;
using nlohmann::json;

namespace {

// Returned by value, so a test may patch its copy without changing what the next one starts from.
json ValidCar() { return lap::test::ValidCarFile(); }

// Drops the parsed car and keeps only the errors. The path passed here is just a label that must
// come back in `CarError::file`.
std::vector<CarError> Errors(const json& j) {
    std::vector<CarError> errors;
    CarLoader::FromJson(j, "cars/testcar.json", errors);
    return errors;
}

// The pointer must match exactly, the reason only in part: an error at `/setting/gears` does not
// satisfy a row that expects `/setting/gears/0`.
bool Has(const std::vector<CarError>& errors, const std::string& pointer, const std::string& reasonPart) {
    for (const CarError& e : errors)
        if (e.pointer == pointer && e.reason.find(reasonPart) != std::string::npos) return true;
    return false;
}

// One error per line, for the failure text of an assertion.
std::string All(const std::vector<CarError>& errors) {
    std::string s;
    for (const CarError& e : errors) s += e.str() + "\n";
    return s;
}

}  // namespace

TEST(CarData, ValidFileReadsEveryField) {
    std::vector<CarError> errors;
    const CarData c = CarLoader::FromJson(ValidCar(), "cars/testcar.json", errors);
    // Stops here if the file was refused, since the field checks below would then only add noise.
    ASSERT_TRUE(errors.empty()) << All(errors);
    EXPECT_EQ(c.Name, "Test");
    EXPECT_EQ(c.price, 1000);
    EXPECT_EQ(c.vehicleMode, game::VehicleMode::Player);
    EXPECT_EQ(c.controMode, game::ControlMode::touch);
    EXPECT_FLOAT_EQ(c.wheels.radius, 0.34f);
    EXPECT_FLOAT_EQ(c.body.wheelRadius, 0.34f);  // the body's wheels follow the physical ones
    EXPECT_FLOAT_EQ(c.body.wheelbase, 2.5f);
    EXPECT_FLOAT_EQ(c.setting.shiftCentre.y, -0.05f);
    // The count includes reverse: entry 0 must be below 0 and the later ones above 0, so six
    // entries are reverse and five forward gears.
    EXPECT_EQ(c.setting.gears.size(), 6u);
    EXPECT_EQ(c.efficiencyTable.size(), 3u);
    EXPECT_EQ(c.body.type, CarBodyType::Coupe);
}

// Each row breaks one thing; the error names the field and says why.
TEST(CarData, BrokenFieldsAreReportedWithPointerAndReason) {
    struct Case {
        const char* name;
        // In a merge patch null removes the key, nested objects are merged, and an array replaces
        // the old one whole. So `{"setting": {"gears": [-10]}}` leaves a single gear but keeps the
        // rest of `setting`.
        const char* patch;  // JSON merge patch applied to the valid car
        const char* pointer;
        const char* reason;
    };
    // Rules between two fields are reported at one of them: `shiftUpRPM` 500 is an error because
    // of `idleRPM`, which the patch leaves alone. The misspelt keys are added beside the correct
    // ones, so nothing is missing in those rows and the extra name itself must be caught.
    const Case cases[] = {
        {"missing field", R"({"setting": {"maxSteerAngle": null}})", "/setting/maxSteerAngle", "missing"},
        {"zero steering divisor", R"({"setting": {"maxSteerAngle": 0}})", "/setting/maxSteerAngle", "not above 0"},
        {"negative steering", R"({"setting": {"maxSteerAngle": -5}})", "/setting/maxSteerAngle", "not above 0"},
        {"zero pitch divisor", R"({"setting": {"shiftUpRPM": 500}})", "/setting/shiftUpRPM", "above idleRPM"},
        {"zero efficiency band", R"({"engine": {"efficiencyTableStep": 0}})", "/engine/efficiencyTableStep", "not above 0"},
        {"wrong type", R"({"mass": "heavy"})", "/mass", "expected a number"},
        {"out of range", R"({"mass": 20})", "/mass", "outside"},
        {"fraction price", R"({"price": 1.5})", "/price", "whole number"},
        {"negative price", R"({"price": -1})", "/price", "outside"},
        {"forward reverse gear", R"({"setting": {"gears": [5, 9, 6]}})", "/setting/gears/0", "below 0"},
        {"zero forward gear", R"({"setting": {"gears": [-10, 9, 0]}})", "/setting/gears/2", "above 0"},
        {"too few gears", R"({"setting": {"gears": [-10]}})", "/setting/gears", "at least 2"},
        {"gear not a number", R"({"setting": {"gears": [-10, "x"]}})", "/setting/gears/1", "expected a number"},
        {"shift points crossed", R"({"setting": {"shiftDownRPM": 3000}})", "/setting/shiftDownRPM", "below shiftUpRPM"},
        {"unknown key", R"({"masss": 1})", "/masss", "unknown field"},
        {"unknown nested key", R"({"wheels": {"radiuss": 1}})", "/wheels/radiuss", "unknown field"},
        {"no driven axle", R"({"wheels": {"frontWheelDrive": false, "backWheelDrive": false}})", "/wheels", "no driven axle"},
        {"bad mode", R"({"vehicleMode": "Robot"})", "/vehicleMode", "not Player or AICar"},
        {"bad control", R"({"controMode": "none"})", "/controMode", "not simple or touch"},
        {"body duplicates wheels", R"({"body": {"wheelRadius": 0.5}})", "/body/wheelRadius", "set in /wheels"},
        {"centre needs 3", R"({"setting": {"shiftCentre": [0, 1]}})", "/setting/shiftCentre", "at least 3"},
        {"empty Name", R"({"Name": ""})", "/Name", "empty"},
        {"object expected", R"({"wheels": 3})", "/wheels", "expected an object"},
        {"zero spring", R"({"setting": {"springs": 0}})", "/setting/springs", "not above 0"},
        {"zero wheel mass", R"({"wheels": {"weight": 0}})", "/wheels/weight", "not above 0"},
        {"waypoint reach too short", R"({"waypointReach": 0.5})", "/waypointReach", "outside"},
        {"waypoint reach across a field", R"({"waypointReach": 60})", "/waypointReach", "outside"},
        {"waypoint reach as text", R"({"waypointReach": "near"})", "/waypointReach", "expected a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row, so the patches do not add up.
        json j = ValidCar();
        j.merge_patch(json::parse(c.patch));
        const auto errors = Errors(j);
        // Looks for the expected error among all of them, because one bad value may break more
        // than one rule.
        EXPECT_TRUE(Has(errors, c.pointer, c.reason)) << All(errors);
        for (const CarError& e : errors) EXPECT_EQ(e.file, "cars/testcar.json");
    }
}

TEST(CarData, EveryProblemOfAFileIsReportedAtOnce) {
    json j = ValidCar();
    // The faults sit at the top level and in two different sections, so a loader that stopped at
    // the first one, or at the first bad section, would fail here.
    j.merge_patch(json::parse(R"({"mass": "x", "setting": {"maxSteerAngle": 0}, "engine": {"efficiencyTableStep": 0}})"));
    const auto errors = Errors(j);
    EXPECT_GE(errors.size(), 3u) << All(errors);
    EXPECT_TRUE(Has(errors, "/mass", "expected a number"));
    EXPECT_TRUE(Has(errors, "/setting/maxSteerAngle", "not above 0"));
    EXPECT_TRUE(Has(errors, "/engine/efficiencyTableStep", "not above 0"));
}

TEST(CarData, TextThatIsNotJsonIsRefused) {
    std::vector<CarError> errors;
    // Cut off after the key, so the parser itself fails. The array further down is valid JSON of
    // the wrong kind and needs its own reason.
    CarLoader::Parse("{\"id\": ", "cars/broken.json", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "cars/broken.json");
    EXPECT_NE(errors[0].reason.find("not valid JSON"), std::string::npos);
    // The list is reused, so it is emptied to make the count below that of the second call alone.
    errors.clear();
    CarLoader::Parse("[1, 2]", "cars/array.json", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].reason.find("expected a JSON object"), std::string::npos);
}

// The shipped cars: every file loads, both garages have ten cars, and the order is the index's.
TEST(CarData, ShippedCatalogLoads) {
    const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    // Must stop on failure: a refused catalog has empty lists, and `player[0]` is read below.
    ASSERT_TRUE(r.ok()) << r.message();
    ASSERT_EQ(r.catalog.player.size(), 10u);
    ASSERT_EQ(r.catalog.opponent.size(), 10u);
    // Car 0 is owned from the first start, but its list price prices its paint: no locked design
    // of the starter car is free.
    EXPECT_GT(r.catalog.player[0].price, 0);
    for (const CarData& c : r.catalog.player) EXPECT_EQ(c.vehicleMode, game::VehicleMode::Player) << c.id;
    for (const CarData& c : r.catalog.opponent) EXPECT_EQ(c.vehicleMode, game::VehicleMode::AICar) << c.id;
    // Starts at 1 because each car is compared with the one before it. Equal prices are allowed.
    for (size_t i = 1; i < r.catalog.player.size(); ++i)
        EXPECT_GE(r.catalog.player[i].price, r.catalog.player[i - 1].price) << "garage is ordered by price";
}

namespace {

// A scratch data folder with a cars/ directory.
class CatalogDir : public ::testing::Test {
protected:
    // The test name in the path keeps the tests of this fixture out of each other's folders.
    // Removing the folder first clears what a run that ended before `TearDown` left behind.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("lapline_cars_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "cars");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // `load` reads it. An existing file is overwritten, which lets one test write `index.json`
    // several times.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root / "cars" / name) << text;
    }
    // The patch is applied last and can override the id, while the file name still comes from the
    // argument: `named` patched with id `other` gives `named.json` holding `other`.
    void writeCar(const std::string& id, const std::string& Name, const char* patch = "{}") {
        json j = ValidCar();
        j["id"] = id;
        j["Name"] = Name;
        j.merge_patch(json::parse(patch));
        write(id + ".json", j.dump());
    }
    CarCatalogResult load() { return CarLoader::LoadCatalog(root.string()); }
    std::filesystem::path root;
};

// Searches the joined message, so an expected text can tie file, pointer and reason together, as
// in `bad.json: /setting/maxSteerAngle`.
bool Mentions(const CarCatalogResult& r, const std::string& part) { return r.message().find(part) != std::string::npos; }

}  // namespace

TEST_F(CatalogDir, OrderFollowsTheIndex) {
    writeCar("b", "B");
    writeCar("a", "A");
    writeCar("o", "O", R"({"vehicleMode": "AICar"})");
    // Lists b before a, the reverse of alphabetical order, so sorting by file name would not pass.
    write("index.json", R"({"player": ["b", "a"], "opponent": ["o"]})");
    const auto r = load();
    ASSERT_TRUE(r.ok()) << r.message();
    ASSERT_EQ(r.catalog.player.size(), 2u);
    EXPECT_EQ(r.catalog.player[0].id, "b");
    EXPECT_EQ(r.catalog.player[1].id, "a");
}

// One bad car refuses the whole catalog: later cars must not move onto other cars' saved numbers.
TEST_F(CatalogDir, AnyBrokenCarRefusesTheCatalog) {
    struct Case {
        const char* name;
        const char* index;
        const char* expect;
    };
    // `bad.json` stays in the folder for every row, and unlisted files are errors too, so a failed
    // load alone does not prove a row's own fault was found. The `expect` text does.
    const Case cases[] = {
        {"broken car", R"({"player": ["a", "bad"], "opponent": ["o"]})", "bad.json: /setting/maxSteerAngle"},
        {"missing file", R"({"player": ["a", "ghost"], "opponent": ["o"]})", "ghost.json: cannot be read"},
        {"listed twice", R"({"player": ["a", "a"], "opponent": ["o"]})", "listed twice"},
        {"path in id", R"({"player": ["../a"], "opponent": ["o"]})", "not a plain file stem"},
        {"empty list", R"({"player": [], "opponent": ["o"]})", "/player: expected a non-empty array"},
        {"unknown list", R"({"player": ["a"], "opponent": ["o"], "extra": []})", "/extra: unknown field"},
    };
    writeCar("a", "A");
    writeCar("bad", "Bad", R"({"setting": {"maxSteerAngle": 0}})");
    writeCar("o", "O", R"({"vehicleMode": "AICar"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("index.json", c.index);
        const auto r = load();
        EXPECT_FALSE(r.ok());
        // The opponent list is faultless in these rows, yet it must be empty as well: no half
        // catalog is handed out.
        EXPECT_TRUE(r.catalog.player.empty() && r.catalog.opponent.empty());
        EXPECT_TRUE(Mentions(r, c.expect)) << r.message();
    }
}

TEST_F(CatalogDir, UnlistedAndMismatchedFilesAreErrors) {
    writeCar("a", "A");
    writeCar("o", "O");
    writeCar("stray", "Stray");
    writeCar("named", "Named", R"({"id": "other"})");
    // `stray` is left out of the index, and `named` is listed but holds another id. Both must show
    // up in the message of one load.
    write("index.json", R"({"player": ["a", "named"], "opponent": ["o"]})");
    const auto r = load();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(Mentions(r, "stray.json: is not listed")) << r.message();
    EXPECT_TRUE(Mentions(r, "/id: \"other\" does not match")) << r.message();
}

TEST_F(CatalogDir, PlayerCarsNeedDistinctNames) {
    // The ids differ and only the Name repeats. The error is expected on b, the later of the two
    // in the index.
    writeCar("a", "Same");
    writeCar("b", "Same");
    writeCar("o", "O");
    write("index.json", R"({"player": ["a", "b"], "opponent": ["o"]})");
    const auto r = load();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(Mentions(r, "b.json: /Name: \"Same\" is already the Name")) << r.message();
}

TEST_F(CatalogDir, MissingOrBrokenIndex) {
    // `SetUp` creates `cars/` but no index, so the first load meets a missing file and the second
    // an unreadable one.
    EXPECT_TRUE(Mentions(load(), "index.json: cannot be read"));
    write("index.json", "{not json");
    EXPECT_TRUE(Mentions(load(), "index.json: not valid JSON"));
}
