/*
 * Parses a car description from a JSON literal held in the code, so tests get a ready object to
 * edit without reading from disk.
 */
#pragma once
// A complete, valid car file for loader tests: each test changes the fields it is about.
#include <nlohmann/json.hpp>

namespace lap::test {

// Every call parses the text again and returns a separate object, so one test's edits can't reach
// another. The compiler doesn't check the JSON: a stray comma throws parse_error when a test calls
// this. The raw string ends at the first parenthesis followed by a quote, so no value may contain
// that pair.
inline nlohmann::json ValidCarFile() {
    return nlohmann::json::parse(R"({
      "id": "testcar", "Name": "Test", "price": 1000,
      "stats": {"maxSpeed": 160, "braking": 1000, "steering": 10},
      "vehicleMode": "Player", "controMode": "touch",
      "mass": 1200, "drag": 0.05, "angularDrag": 0.05, "gripCeiling": 1.4,
      "wheels": {"radius": 0.34, "weight": 1000, "distance": 0.2, "width": 0.22, "wheelbase": 2.5,
                 "track": 1.5, "frontWheelDrive": true, "backWheelDrive": true},
      "setting": {"springs": 25000, "dampers": 1500, "carPower": 120, "shiftPower": 150, "brakePower": 8000,
                  "shiftCentre": [0, -0.05, 0], "maxSteerAngle": 25, "shiftDownRPM": 1500, "shiftUpRPM": 2500,
                  "idleRPM": 500, "stiffness": 2, "automatic": true, "gears": [-10, 9, 6, 4.5, 3, 2.5]},
      "engine": {"efficiencyTable": [0.5, 1.0, 0.5], "efficiencyTableStep": 250},
      "body": {"type": "coupe", "color": "#ff0000"}
    })");
}

}  // namespace lap::test
