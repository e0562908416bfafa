/*
 * Checks link validation, link opening and downloads, the last against an HTTP server run inside
 * the test. A download test sets up routes, starts requests with an owner and a callback, then
 * calls pump, which keeps calling DeliverCompleted, the call that runs the callbacks. Results are
 * copied into locals captured by reference, so those locals must outlive the pump. Bad input is
 * expected to come back as a refusal or an error text, which the tests match by fragments.
 */
#include "LocalHttpServer.h"

#include "platform/core/Image.h"
#include "platform/core/Log.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/UrlCheck.h"
#include "platform/services/WebClient.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace lap;

namespace {

std::string pngBytes(int w, int h) { return lap::Image(w, h, Color::red()).EncodePng(); }

// The start of a PNG that says it is w x h pixels: signature, header chunk, end chunk. A decoder
// that does not look at the size first sets out to allocate w * h * 4 bytes.
std::string pngHeaderOnly(uint32_t w, uint32_t h) {
    // Bitwise CRC-32 as PNG uses it: start from all ones, take bits lowest first, invert at the
    // end. Subtracting the low bit from 0u gives a mask of all ones or all zeros, so the
    // polynomial is applied only when the bit shifted out is 1.
    const auto crc32 = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The length counts the data alone, while the checksum covers type and data. IEND has no data,
    // so its length is 0 and its checksum is that of the four type letters.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32(type + data));
    };
    // The data is 13 bytes: two 4-byte sizes and 5 bytes of format. The explicit length 5 is
    // needed because the literal contains zero bytes, at which a plain C string would end.
    const std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", "");
}

// Runs "frames" (DeliverCompleted) until every request is answered or the wall clock runs out.
void pump(WebClient& web, int maxMs = 10000) {
    // The limit counts 5 ms per round rather than measured time, so the default allows at most
    // 2000 rounds. It keeps a request that is never answered from hanging the test run.
    for (int waited = 0; web.pending() > 0 && waited < maxMs; waited += 5) {
        web.DeliverCompleted();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    web.DeliverCompleted();
}

// Each test gets a fresh fixture, so routes do not carry over. Members are destroyed in reverse
// order, which ends the client before the server it talks to. The number inside owner is not used;
// only its lifetime matters, as a result is delivered only while the owner lives.
struct Downloads : ::testing::Test {
    LocalHttpServer server;
    std::unique_ptr<WebClient> web = MakeCurlWebClient();
    std::shared_ptr<void> owner = std::make_shared<int>(1);
};

}  // namespace

// The last two cases are about length as well as form: the second is 8 + 2100 = 2108 characters
// behind a valid scheme, so the scheme alone cannot be why it is refused.
TEST(UrlCheck, OnlyAbsoluteHttpLinksPass) {
    struct Case { std::string text; const char* want; };  // want: trimmed link, or null when refused
    const Case cases[] = {
        {"https://a/b\n", "https://a/b"},
        {"  http://example.org/x?y=1\r\n", "http://example.org/x?y=1"},
        {"", nullptr},
        {"\n\n", nullptr},
        {"file:///x", nullptr},
        {"javascript:x", nullptr},
        {"intent://scan/#Intent;end", nullptr},
        {"https:/one-slash", nullptr},
        {"https://good.example@evil.example/", nullptr},
        {"https://a/b c", nullptr},
        {std::string(10 * 1024, 'h'), nullptr},
        {"https://" + std::string(2100, 'a'), nullptr},
    };
    for (const Case& c : cases) {
        const LinkCheck r = CheckHttpLink(c.text);
        if (c.want) {
            // ASSERT leaves the test here, so r.url is not dereferenced when a link that should
            // pass was refused.
            ASSERT_TRUE(r) << c.text << ": " << r.reason;
            EXPECT_EQ(*r.url, c.want);
        } else {
            EXPECT_FALSE(r) << c.text.substr(0, 40);
            EXPECT_FALSE(r.reason.empty());
        }
    }
}

TEST(LinkOpener, RefusesOtherSchemesWithALogLine) {
    RecordingLinkOpener links;
    LogCapture log;
    EXPECT_TRUE(links.Open("https://example.org/dev?id="));
    EXPECT_FALSE(links.Open("file:///etc/passwd"));
    EXPECT_FALSE(links.Open("javascript:alert(1)"));
    EXPECT_FALSE(links.Open(""));
    EXPECT_TRUE(log.contains("refused to open 'file:///etc/passwd'"));
    // Widening the list lets a store link through that is neither http nor https. The final
    // comparison then shows that opened() holds just the accepted links, in call order, and none
    // of the three refused ones.
    links.setAllowedSchemes({"http", "https", "itms-apps"});
    EXPECT_TRUE(links.Open("itms-apps://itunes.example/app/id1"));
    EXPECT_EQ(links.opened(), (std::vector<std::string>{"https://example.org/dev?id=", "itms-apps://itunes.example/app/id1"}));
}

// The two requests may finish in either order, so the test counts callbacks instead of expecting a
// sequence. The picture is 8 x 4, not square, so swapped width and height would be noticed.
TEST_F(Downloads, TextAndPictureArriveOnTheMainThreadCall) {
    server.route("/link.txt", {200, "https://example.org/promo\n"});
    server.route("/pic.png", {200, pngBytes(8, 4)});
    WebResult text, pic;
    int calls = 0;
    web->RequestText(server.url("/link.txt"), owner, [&](const WebResult& r) { text = r, ++calls; });
    web->RequestPicture(server.url("/pic.png"), owner, [&](const WebResult& r) { pic = r, ++calls; });
    EXPECT_EQ(calls, 0);  // never from inside the request call
    pump(*web);
    ASSERT_EQ(calls, 2);
    EXPECT_TRUE(text.ok) << text.error;
    EXPECT_EQ(text.text, "https://example.org/promo\n");  // the body as sent; callers trim and check it
    ASSERT_TRUE(pic.ok) << pic.error;
    EXPECT_EQ(pic.picture->width(), 8);
    EXPECT_EQ(pic.picture->height(), 4);
}

// Runs the failing requests side by side under one set of limits, then checks that each reports
// its own cause and hands over no text.
TEST_F(Downloads, FailuresAreReportedNotUsed) {
    server.route("/notpic", {200, "<html>hello</html>"});
    // Both header-only files are just 45 bytes, far below maxBytes, so it is the pixel limit that
    // has to stop them: 20000 x 20000 is 400,000,000 pixels and 5000 x 5000 is 25,000,000, against
    // 16,777,216.
    server.route("/huge.png", {200, pngHeaderOnly(20000, 20000)});
    server.route("/large.png", {200, pngHeaderOnly(5000, 5000)});
    server.route("/big", {200, std::string(300 * 1024, 'x')});
    server.route("/missing", {404, "gone"});
    server.route("/to-file", {302, "", "Location: file:///etc/passwd\r\n"});
    server.route("/slow", {200, "late", "", 3000});
    struct Case { const char* path; bool picture; const char* mentions; };
    const Case cases[] = {
        {"/notpic", true, "not a picture"},
        {"/huge.png", true, "20000x20000 pixels is larger than 16777216"},  // refused from its header
        {"/large.png", true, "5000x5000 pixels is larger than 16777216"},   // one the decoder would take (100 MB)
        {"/big", false, "larger than"},
        {"/missing", false, "HTTP 404"},
        {"/to-file", false, "failed"},
        {"/slow", false, "failed"},
    };
    std::map<std::string, WebResult> got;
    WebRequestOptions opt;
    // 65,536 bytes, which the 307,200-byte body of /big exceeds. The 700 ms timeout is likewise
    // well below the delay of 3000 given to /slow.
    opt.maxBytes = 64 * 1024;
    opt.totalTimeoutMs = 700;
    for (const Case& c : cases) {
        // The path is copied into the callback and used as the map key, so answers can arrive in
        // any order and still be matched to their case.
        auto cb = [&got, p = std::string(c.path)](const WebResult& r) { got[p] = r; };
        if (c.picture) web->RequestPicture(server.url(c.path), owner, cb, opt);
        else web->RequestText(server.url(c.path), owner, cb, opt);
    }
    web->RequestText("file:///etc/passwd", owner, [&](const WebResult& r) { got["file"] = r; }, opt);
    const auto t0 = std::chrono::steady_clock::now();
    pump(*web);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));  // the slow one timed out
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The count has to be checked before got[c.path] is used, because operator[] would insert
        // an empty result for a request that was never answered.
        ASSERT_EQ(got.count(c.path), 1u);
        EXPECT_FALSE(got[c.path].ok);
        EXPECT_NE(got[c.path].error.find(c.mentions), std::string::npos) << got[c.path].error;
        EXPECT_TRUE(got[c.path].text.empty());
    }
    EXPECT_FALSE(got["file"].ok);
    EXPECT_NE(got["file"].error.find("not http or https"), std::string::npos);
}

TEST_F(Downloads, ResultForADeadOwnerIsDropped) {
    server.route("/link.txt", {200, "https://example.org/\n", "", 100});
    bool called = false;
    // Callbacks run only from DeliverCompleted, so none can run before owner is reset below. The
    // pending count must still fall to 0 for the dropped request, or pump would wait out its whole
    // limit.
    web->RequestText(server.url("/link.txt"), owner, [&](const WebResult&) { called = true; });
    owner.reset();  // the component that asked is destroyed while the request runs
    pump(*web);
    EXPECT_FALSE(called);
    EXPECT_EQ(web->pending(), 0);
}

// The owner stays alive through the pump; otherwise the failure would be dropped like any other
// result and called would stay false.
TEST(WebClient, NoServerFailsQuickly) {
    auto web = MakeCurlWebClient();
    auto owner = std::make_shared<int>(0);
    WebResult got;
    bool called = false;
    // Port 9 on loopback: nothing listens there, the connection is refused at once.
    web->RequestText("http://127.0.0.1:9/x", owner, [&](const WebResult& r) { got = r, called = true; });
    pump(*web);
    ASSERT_TRUE(called);
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.error.empty());
}
