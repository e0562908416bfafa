// The promotion button against a local HTTP server started by each test: what arrives is checked
// before use, every failure falls back to the developer page with a log line, and nothing blocks
// a frame.
#include "OutreachFixture.h"

#include "game/outreach/ImageDownload.h"
#include "platform/core/Image.h"
#include "platform/core/Log.h"
#include "platform/services/WebClient.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/platform/services/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace lap;
using namespace lap::game;

namespace {

// This is the address and name from TestDevInfo joined together, so it must change along with the
// fixture.
constexpr const char* kDeveloperPage = "https://store.test/store/apps/dev?id=Dev";

// Produces a real encoded picture of one colour, whose chosen size lets a test recognise it after
// decoding.
std::string pngBytes(int w, int h) { return lap::Image(w, h, Color::Hex(0x35C2FF)).EncodePng(); }

// A 20000x20000 PNG as far as its header goes: decoded it would take 1.6 GB.
std::string HugePngHeader() {
    std::string png = lap::Image(1, 1, Color::red()).EncodePng();
    // Width and height sit at bytes 16..23 of the header chunk; its CRC is not checked on the way in.
    const unsigned char size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    for (int i = 0; i < 8; ++i) png[static_cast<size_t>(16 + i)] = static_cast<char>(size[i]);
    return png;
}

// A test sets its routes, calls Build, runs frames until the requests are answered, then clicks.
// The plain pointers refer to objects in the current world's scene, so they are valid only until
// the next Build, a Destroy or TearDown. The web client is declared before the world because the
// world's services point to it and must go first.
struct Promo : ::testing::Test {
    LocalHttpServer server;
    std::unique_ptr<WebClient> web = MakeCurlWebClient();
    std::unique_ptr<lap::test::OutreachWorld> world;
    ImageDownload* promo = nullptr;
    ui::Image* picture = nullptr;
    ui::Text* label = nullptr;
    GameObject* light = nullptr;

    // The button with the given addresses (paths on the local server, or full texts when absolute).
    void Build(const std::string& linkPath, const std::string& imagePath, WebRequestOptions options = {}) {
        // Each Build gets its own settings object. An address starting with "/" is put on the
        // local server; anything else, including an empty text, is passed on unchanged so that bad
        // addresses can be tested.
        auto dev = lap::test::TestDevInfo();
        dev->androidBitlyLink = linkPath.starts_with("/") ? server.url(linkPath) : linkPath;
        dev->androidBitlyImage = imagePath.starts_with("/") ? server.url(imagePath) : imagePath;
        world.reset();  // the last case's world first: its teardown clears the services
        world = std::make_unique<lap::test::OutreachWorld>(dev);
        // This has to follow the construction of the world, whose constructor sets the services
        // without a web client.
        world->UseWeb(web.get());
        Engine& e = world->engine();
        // The fields are filled in before EndConstruction, because Awake runs there. Start waits
        // for the next frame, so no request goes out during Build and a test can still change the
        // world after it.
        e.BeginConstruction();
        Scene& s = e.activeScene();
        GameObject* button = s.CreateGameObject("DownloadButton");
        picture = button->AddComponent<ui::Image>();
        label = s.CreateGameObject("publisherText", &button->transform())->AddComponent<ui::Text>();
        light = s.CreateGameObject("ImageLight", &button->transform());
        promo = button->AddComponent<ImageDownload>();
        promo->devInfo = dev;
        promo->DownloadButton = button;
        promo->DownloadButtonImage = picture;
        promo->publisherText = label;
        promo->ImageLight = light;
        promo->downloadOptions = options;
        e.EndConstruction();
    }
    // Frames until every request is answered (or 10 s of wall time); returns the frames run.
    int RunUntilAnswered() {
        // The pending count is read after the frame, since the requests are only sent by Start in
        // the first one; testing it earlier would end the wait at once. The limit counts only the
        // sleeps, 2000 rounds of 5 ms, so the time spent in frames comes on top.
        int frames = 0;
        for (int waited = 0; waited < 10000; waited += 5) {
            world->Frames(1);
            ++frames;
            if (web->pending() == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One more frame lets the effects of the last answer settle before the test looks; it is
        // not included in the returned count.
        world->Frames(1);
        return frames;
    }
    // Clearing the record first means the result belongs to this click alone. An empty text means
    // that nothing was opened.
    std::string Click() {
        world->links().clear();
        promo->ButtonClick();
        return world->links().opened().empty() ? std::string() : world->links().opened().back();
    }
    // The three parts must change together: the sprite is set, the placeholder text is off and the
    // light is on.
    bool PictureShown() const { return picture->sprite != nullptr && !label->enabled() && light->activeSelf(); }
    void TearDown() override {
        world.reset();
        Services::Set(nullptr, nullptr, nullptr);
    }
};

}  // namespace

TEST_F(Promo, PictureAndLinkArriveAndAreUsed) {
    server.route("/link.txt", {200, "https://example.org/promo\n"});
    server.route("/pic.png", {200, pngBytes(8, 4)});
    Build("/link.txt", "/pic.png");
    world->Frames(1);
    EXPECT_FALSE(light->activeSelf());  // hidden at start, until the picture arrives
    RunUntilAnswered();
    // These stop the test on failure, because the downloaded picture is dereferenced below.
    ASSERT_TRUE(promo->downloadedImageBool);
    ASSERT_TRUE(promo->downloadedLinkBool);
    EXPECT_TRUE(PictureShown());
    // The sides differ, 8 by 4, so swapped width and height would be noticed.
    EXPECT_EQ(promo->downloadedImage->width(), 8);
    EXPECT_EQ(promo->downloadedImage->height(), 4);
    EXPECT_EQ(picture->sprite->rect.width, 8.0f);
    // The link member keeps the address that was requested, while downloadedLink holds the text
    // that came back from it.
    EXPECT_EQ(promo->link, server.url("/link.txt"));
    // The link is used trimmed: the trailing line break never reaches the opener.
    EXPECT_EQ(promo->downloadedLink, "https://example.org/promo");
    EXPECT_EQ(Click(), "https://example.org/promo");
    // One request for the link and one for the picture; the click itself fetches nothing.
    EXPECT_EQ(server.hits(), 2);
}

TEST_F(Promo, DownloadedLinkIsCheckedBeforeUse) {
    struct Case { const char* name; std::string body; const char* opens; };
    const Case cases[] = {
        {"trailing line break", "https://a.test/b\n", "https://a.test/b"},
        {"spaces around", "  http://ok.test/x?y=1 \r\n", "http://ok.test/x?y=1"},
        {"empty", "", kDeveloperPage},
        {"only a line break", "\n", kDeveloperPage},
        {"file scheme", "file:///etc/passwd", kDeveloperPage},
        {"script", "javascript:alert(1)", kDeveloperPage},
        {"intent", "intent://scan/#Intent;end", kDeveloperPage},
        {"relative", "/promo/page", kDeveloperPage},
        {"huge reply", std::string(10 * 1024, 'h'), kDeveloperPage},
        {"two links", "https://a.test/1 https://b.test/2", kDeveloperPage},
    };
    // The picture is good in every case, so the link text alone decides where the click leads.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/link.txt", {200, c.body});
        server.route("/pic.png", {200, pngBytes(4, 4)});
        // The capture starts before Build so that it covers the whole case, and each case gets its
        // own, so a line from an earlier one cannot satisfy the check.
        LogCapture log;
        Build("/link.txt", "/pic.png");
        RunUntilAnswered();
        EXPECT_TRUE(promo->downloadedImageBool);
        EXPECT_EQ(Click(), c.opens);
        // The conversion to a string makes this compare the characters; two plain pointers would
        // be compared by address.
        if (std::string(c.opens) == kDeveloperPage) {
            EXPECT_FALSE(promo->downloadedLinkBool);
            EXPECT_TRUE(log.contains("promotion: the downloaded link")) << log.text();
        }
    }
}

TEST_F(Promo, TransportFailuresFallBackToTheDeveloperPage) {
    const std::string png = pngBytes(6, 6);
    server.route("/link.txt", {200, "https://example.org/promo"});
    server.route("/pic.png", {200, png});
    server.route("/missing", {404, "gone"});
    server.route("/to-file", {302, "", "Location: file:///etc/passwd\r\n"});
    server.route("/to-script", {302, "", "Location: javascript:alert(1)\r\n"});
    server.route("/notpic", {200, "<html>not a picture</html>"});
    server.route("/huge.png", {200, HugePngHeader()});
    server.route("/big", {200, std::string(64 * 1024, 'x')});
    server.route("/slow", {200, "https://late.test/", "", 3000});
    WebRequestOptions tight;
    tight.maxBytes = 16 * 1024;
    tight.totalTimeoutMs = 600;
    struct Case { const char* name; const char* link; const char* image; bool pictureShown; const char* logged; };
    const Case cases[] = {
        {"link 404", "/missing", "/pic.png", true, "HTTP 404"},
        {"picture 404", "/link.txt", "/missing", false, "HTTP 404"},
        {"link redirects to file", "/to-file", "/pic.png", true, "promotion: download of"},
        {"link redirects to script", "/to-script", "/pic.png", true, "promotion: download of"},
        {"picture is not a picture", "/link.txt", "/notpic", false, "not a picture"},
        {"picture of 20000x20000 pixels", "/link.txt", "/huge.png", false, "20000x20000 pixels is larger than"},
        {"link too large", "/big", "/pic.png", true, "larger than"},
        {"picture too large", "/link.txt", "/big", false, "larger than"},
        {"slow link server", "/slow", "/pic.png", true, "promotion: download of"},
        {"link is a file address", "file:///etc/passwd", "/pic.png", true, "not http or https"},
        {"no addresses (as shipped): nothing asked, nothing said", "", "", false, nullptr},
        {"no link address", "", "/pic.png", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Build(c.link, c.image, tight);
        const auto t0 = std::chrono::steady_clock::now();
        RunUntilAnswered();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));  // the slow one timed out
        EXPECT_EQ(PictureShown(), c.pictureShown);
        EXPECT_EQ(label->enabled(), !c.pictureShown);  // the placeholder stays until a picture arrives
        EXPECT_EQ(Click(), kDeveloperPage);
        if (c.logged != nullptr) EXPECT_TRUE(log.contains(c.logged)) << log.text();
        else EXPECT_EQ(log.count("[warn]"), 0) << log.text();
    }
}

// The promotion link is used only when the picture has arrived too. No route is set for /missing
// in this test, so the link is the only one of the two to arrive.
TEST_F(Promo, LinkWithoutPictureStillOpensTheDeveloperPage) {
    server.route("/link.txt", {200, "https://example.org/promo"});
    Build("/link.txt", "/missing");
    RunUntilAnswered();
    EXPECT_TRUE(promo->downloadedLinkBool);
    EXPECT_FALSE(promo->downloadedImageBool);
    EXPECT_EQ(picture->sprite, nullptr);  // the button keeps its scene picture
    EXPECT_EQ(Click(), kDeveloperPage);
}

TEST_F(Promo, NoReachabilityMeansNoRequest) {
    server.route("/link.txt", {200, "https://example.org/promo"});
    server.route("/pic.png", {200, pngBytes(4, 4)});
    Build("/link.txt", "/pic.png");
    // Build starts with a reachable network, and this change still counts because Start has not
    // run yet.
    world->reach().value = NetworkReachability::NotReachable;
    world->Frames(5);
    EXPECT_EQ(web->pending(), 0);
    // The pending count alone could also be zero because requests were already answered; no hits
    // on the server shows that none were sent.
    EXPECT_EQ(server.hits(), 0);
    EXPECT_FALSE(promo->downloadedLinkBool);
    EXPECT_FALSE(promo->downloadedImageBool);
    EXPECT_EQ(Click(), kDeveloperPage);
}

TEST_F(Promo, NothingBlocksAFrame) {
    // The delay keeps both requests open past the first frame, which the check for two pending
    // requests relies on.
    server.route("/link.txt", {200, "https://example.org/promo", "", 600});
    server.route("/pic.png", {200, pngBytes(4, 4), "", 600});
    Build("/link.txt", "/pic.png");
    world->Frames(1);  // Start: both requests go out
    ASSERT_EQ(web->pending(), 2);
    int framesWhileWaiting = 0;
    for (int waited = 0; waited < 10000 && web->pending() > 0; waited += 5) {
        world->Frames(1);
        // Only frames in which neither answer has been taken over are counted, so the number
        // measures the time spent waiting for the server.
        if (!promo->downloadedLinkBool && !promo->downloadedImageBool) ++framesWhileWaiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    world->Frames(1);
    // The frames went on while the server took its time: about 120 frames of 5 ms sleeps on a
    // quiet machine, fewer on a busy one; a request that blocked the frame would allow one.
    EXPECT_GT(framesWhileWaiting, 5);
    EXPECT_TRUE(promo->downloadedLinkBool);
    EXPECT_TRUE(promo->downloadedImageBool);
}

TEST_F(Promo, ACompletionAfterTheButtonIsGoneIsDropped) {
    server.route("/link.txt", {200, "https://example.org/promo", "", 300});
    server.route("/pic.png", {200, pngBytes(4, 4), "", 300});
    Build("/link.txt", "/pic.png");
    world->Frames(1);  // requests sent
    ASSERT_EQ(web->pending(), 2);
    // Destroying the button takes its children and the promotion component with it. After the next
    // frame the fixture's pointers to them must not be used, and the rest of the test touches only
    // the world and the web client.
    Destroy(&promo->gameObject());
    world->Frames(1);  // the button and its picture are gone
    RunUntilAnswered();
    EXPECT_EQ(web->pending(), 0);  // both answered and dropped without touching the dead objects
    EXPECT_TRUE(world->links().opened().empty());
}
