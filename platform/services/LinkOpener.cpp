/*
 * Filters links before they leave the game: Open asks IsAllowed first, so a subclass's openChecked
 * receives no link that was refused here.
 */
#include "platform/services/LinkOpener.h"

#include "platform/core/Log.h"
#include "platform/services/UrlCheck.h"

#include <algorithm>

namespace lap {

bool LinkOpener::IsAllowed(std::string_view url) const {
    if (url.empty() || url.size() > kMaxLinkLength) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    const std::string scheme = UrlScheme(url);
    // Web links are settled here and never reach the list below, so setAllowedSchemes can neither
    // turn them off nor spare them CheckHttpLink.
    if (scheme == "http" || scheme == "https") return static_cast<bool>(CheckHttpLink(url));
    return !scheme.empty() && std::find(allowed_.begin(), allowed_.end(), scheme) != allowed_.end();
}

bool LinkOpener::Open(std::string_view url) {
    if (!IsAllowed(url)) {
        const std::string shown(url.substr(0, 120));
        Log::Warn("links: refused to open '{}{}' (only http, https and the store scheme are opened)", shown,
                  url.size() > 120 ? "..." : "");
        return false;
    }
    return openChecked(std::string(url));
}

}  // namespace lap
