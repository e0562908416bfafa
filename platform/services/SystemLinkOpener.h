#pragma once
// Opens links in the system browser (or the store app) through SDL.
// Main thread only.
#include "platform/services/LinkOpener.h"

namespace lap {

class SystemLinkOpener final : public LinkOpener {
protected:
    bool openChecked(const std::string& url) override;
};

}  // namespace lap
