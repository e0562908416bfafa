/*
 * Decides whether a piece of outside text can be used as a web link. CheckHttpLink narrows the
 * text step by step (size, trimming, characters, scheme, host) and stops at the first failure with
 * a reason; UrlScheme supplies the lower-case scheme it compares. The url field is set only after
 * the last check, so a refused link converts to false.
 */
#include "platform/services/UrlCheck.h"

#include <algorithm>
#include <cctype>

namespace lap {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

std::string UrlScheme(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(u));
    }
    // The colon is not at position 0, so scheme[0] exists here. This refuses a leading digit or
    // sign, as in "1a:b".
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
    return scheme;
}

LinkCheck CheckHttpLink(std::string_view text) {
    LinkCheck r;
    // Refuse before trimming so a huge reply is never copied around.
    if (text.size() > kMaxLinkLength + 64) {
        r.reason = "link text is too long (" + std::to_string(text.size()) + " bytes)";
        return r;
    }
    size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    const std::string_view t = text.substr(b, e - b);
    if (t.empty()) {
        r.reason = "link text is empty";
        return r;
    }
    // The first limit leaves 64 bytes of room for surrounding whitespace, so the trimmed link
    // needs its own check: 2100 bytes pass above, but are refused here if 2060 remain.
    if (t.size() > kMaxLinkLength) {
        r.reason = "link is longer than " + std::to_string(kMaxLinkLength) + " characters";
        return r;
    }
    // The cast keeps bytes from 0x80 up out of this refusal; as a signed char they would be
    // negative and count as below 0x21.
    for (char c : t)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) {
            r.reason = "link contains spaces or control characters";
            return r;
        }
    const std::string scheme = UrlScheme(t);
    if (scheme != "http" && scheme != "https") {
        r.reason = scheme.empty() ? "link has no scheme" : "link scheme '" + scheme + "' is not http or https";
        return r;
    }
    const std::string_view rest = t.substr(scheme.size() + 1);
    if (rest.substr(0, 2) != "//") {
        r.reason = "link is not an absolute URL";
        return r;
    }
    // The authority runs from after "//" to the first '/', '?' or '#', or to the end. For
    // "//a.com:80/x" the slash is at 10, so 8 characters are taken: "a.com:80". An '@' later in
    // the path is therefore accepted.
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : rest.find_first_of("/?#", 2) - 2);
    // Host without user info tricks ("https://good@evil/"): refuse '@' in the authority.
    if (authority.empty() || authority.find('@') != std::string_view::npos || authority.front() == ':') {
        r.reason = "link has no valid host";
        return r;
    }
    r.url = std::string(t);
    return r;
}

}  // namespace lap
