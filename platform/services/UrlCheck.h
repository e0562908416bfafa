#pragma once
// Checks on links that come from outside the game (downloaded text, configuration) before they
// reach the link opener or the downloader.
// Plain values and pure functions: any thread.
#include <optional>
#include <string>
#include <string_view>

namespace lap {

inline constexpr size_t kMaxLinkLength = 2048;

struct LinkCheck {
    std::optional<std::string> url;  // the trimmed link when acceptable
    std::string reason;              // why not, otherwise
    explicit operator bool() const { return url.has_value(); }
};

// Trims surrounding whitespace; accepts only a non-empty absolute http:// or https:// URL with a
// host, at most kMaxLinkLength characters, without control characters or spaces inside.
LinkCheck CheckHttpLink(std::string_view text);

// The scheme of a URL in lower case ("https", "market", ...), or empty when there is none.
std::string UrlScheme(std::string_view url);

}  // namespace lap
