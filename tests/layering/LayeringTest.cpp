// The layers of the source tree, checked on every #include: game/ speaks only to platform/
// interfaces (no SDL, GL, Bullet, OpenAL, SQLite or curl headers), platform/ never reaches up
// into game/, content/ or app/, content/ never into app/, and a game/ subsystem includes another
// only where the table below allows it. The rules are tested on small cases first, so a rule that
// stopped seeing anything would fail here too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string target;  // as written between the quotes or angle brackets
    int line = 0;
};

std::vector<Include> IncludesOf(const std::string& text) {
    std::vector<Include> out;
    std::istringstream in(text);
    std::string l;
    for (int n = 1; std::getline(in, l); ++n) {
        const size_t hash = l.find_first_not_of(" \t");
        if (hash == std::string::npos || l[hash] != '#') continue;
        const size_t word = l.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || l.compare(word, 7, "include") != 0) continue;
        const size_t open = l.find_first_of("\"<", word + 7);
        if (open == std::string::npos) continue;
        const size_t close = l.find(l[open] == '"' ? '"' : '>', open + 1);
        if (close == std::string::npos) continue;
        out.push_back({l.substr(open + 1, close - open - 1), n});
    }
    return out;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The folder after `layer/` in a repository path ("game/race/GameUI.h" -> "race").
std::string Subsystem(std::string_view path) {
    const size_t a = path.find('/');
    const size_t b = a == std::string_view::npos ? a : path.find('/', a + 1);
    return b == std::string_view::npos ? std::string() : std::string(path.substr(a + 1, b - a - 1));
}

// Which game/ subsystems each one may include besides itself, following the libraries of
// game/CMakeLists.txt: the car, the track and the race controller refer to each other and build
// as one library; the menu sits on top of them and of outreach.
const std::map<std::string, std::set<std::string>> kGameAllowed = {
    {"common", {}},
    {"state", {"common"}},
    {"controls", {"common", "state"}},
    {"vehicle", {"common", "state", "controls", "track", "race"}},
    {"track", {"common", "state", "controls", "vehicle", "race"}},
    {"race", {"common", "state", "controls", "vehicle", "track"}},
    {"outreach", {"common", "state"}},
    {"menu", {"common", "state", "controls", "vehicle", "track", "race", "outreach"}},
};

// Headers of the device and storage libraries that stay behind platform/.
const char* const kBackendHeaders[] = {"SDL", "GL/", "GLES", "EGL/", "epoxy/", "bullet/", "btBullet", "Bullet",
                                       "LinearMath/", "AL/", "sqlite3", "curl/"};

// Why the file at `path` (relative to the repository root) may not include `target`, or "".
std::string Violation(std::string_view path, std::string_view target) {
    const std::string layer(path.substr(0, path.find('/')));
    if (layer == "game") {
        for (const char* h : kBackendHeaders)
            if (StartsWith(target, h)) return "game/ includes a backend library header";
        for (const char* up : {"content/", "app/"})
            if (StartsWith(target, up)) return "game/ includes a layer above it";
        if (StartsWith(target, "game/")) {
            const std::string from = Subsystem(path), to = Subsystem(target);
            if (from == to) return "";
            const auto allowed = kGameAllowed.find(from);
            if (allowed == kGameAllowed.end()) return "game/" + from + " is not in the layering table";
            if (!allowed->second.count(to)) return "game/" + from + " may not include game/" + to;
        }
    }
    if (layer == "platform") {
        for (const char* up : {"game/", "content/", "app/"})
            if (StartsWith(target, up)) return "platform/ includes a layer above it";
        // The renderer reads the UI's draw list and nothing else of the UI (its declared target).
        if (Subsystem(path) == "render" && StartsWith(target, "platform/ui/") && target != "platform/ui/UiDrawList.h")
            return "platform/render includes more of platform/ui than the draw list";
    }
    if (layer == "content" && StartsWith(target, "app/")) return "content/ includes app/";
    return "";
}

TEST(Layering, RulesSeeEachKindOfCrossing) {
    struct Case {
        const char* path;
        const char* target;
        bool refused;
    };
    const Case cases[] = {
        {"game/race/GameUI.cpp", "SDL2/SDL.h", true},
        {"game/race/GameUI.cpp", "epoxy/gl.h", true},
        {"game/track/AIVehicle.cpp", "btBulletDynamicsCommon.h", true},
        {"game/track/AIVehicle.cpp", "LinearMath/btVector3.h", true},
        {"game/outreach/Ads.cpp", "AL/al.h", true},
        {"game/state/Keys.cpp", "sqlite3.h", true},
        {"game/outreach/ImageDownload.cpp", "curl/curl.h", true},
        {"game/menu/MainMenu.cpp", "content/menu/MenuScene.h", true},
        {"game/state/Keys.cpp", "game/race/GameUI.h", true},        // state sits below the race
        {"game/outreach/Ads.cpp", "game/menu/MainMenu.h", true},    // outreach sits below the menu
        {"game/menu/MainMenu.cpp", "game/outreach/Ads.h", false},
        {"game/race/GameUI.cpp", "game/track/AIVehicle.h", false},
        {"game/race/GameUI.cpp", "platform/ui/Text.h", false},
        {"game/race/GameUI.cpp", "fmt/format.h", false},
        {"platform/physics/Rigidbody.cpp", "game/vehicle/VehicleControl.h", true},
        {"platform/ui/UiPainter.cpp", "content/race/RaceHud.h", true},
        {"platform/window/Window.cpp", "app/Launcher.h", true},
        {"platform/render/NullRenderBackend.cpp", "platform/ui/UiDrawList.h", false},
        {"platform/render/RenderSystem.cpp", "platform/ui/Canvas.h", true},
        {"platform/window/Window.cpp", "SDL2/SDL.h", false},
        {"content/race/RaceScene.cpp", "app/RaceLaunch.h", true},
        {"content/race/RaceScene.cpp", "game/race/GameUI.h", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " -> " + c.target);
        EXPECT_EQ(!Violation(c.path, c.target).empty(), c.refused) << Violation(c.path, c.target);
    }
    // The include lines themselves, however they are spaced.
    const auto inc = IncludesOf("#include \"game/a/B.h\"\n  #  include <SDL2/SDL.h>\n// #include \"x.h\"\nint x;\n");
    ASSERT_EQ(inc.size(), 2u);
    EXPECT_EQ(inc[0].target, "game/a/B.h");
    EXPECT_EQ(inc[1].target, "SDL2/SDL.h");
    EXPECT_EQ(inc[1].line, 2);
}

TEST(Layering, SourceTreeKeepsItsLayers) {
    const fs::path root = fs::path(LAPLINE_SOURCE_DATA_DIR).parent_path();
    int files = 0;
    std::vector<std::string> problems;
    for (const char* layer : {"game", "platform", "content"}) {
        for (const auto& e : fs::recursive_directory_iterator(root / layer)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string rel = fs::relative(e.path(), root).generic_string();
            std::ifstream f(e.path());
            std::stringstream text;
            text << f.rdbuf();
            ++files;
            for (const Include& inc : IncludesOf(text.str())) {
                const std::string why = Violation(rel, inc.target);
                if (!why.empty()) problems.push_back(rel + ":" + std::to_string(inc.line) + ": " + inc.target + " (" + why + ")");
            }
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found under " << root;
    for (const std::string& p : problems) ADD_FAILURE() << p;
}

}  // namespace
