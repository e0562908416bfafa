/*
 * Passes a link to SDL_OpenURL, which returns 0 on success, and logs SDL's error text when it
 * fails.
 */
#include "platform/services/SystemLinkOpener.h"

#include "platform/core/Log.h"

#include <SDL.h>

namespace lap {

bool SystemLinkOpener::openChecked(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warn("links: the system could not open '{}': {}", url, SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace lap
