#include "game/outreach/ImageDownload.h"

#include "game/outreach/DeveloperInfo.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/services/ServicesSystem.h"
#include "platform/services/UrlCheck.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace lap::game {

void ImageDownload::Start() {
    if (!devInfo) devInfo = DeveloperInfo::Shared();
    if (GameObject* light = ImageLight.get()) light->SetActive(false);
    link = devInfo->androidBitlyLink;
    image = devInfo->androidBitlyImage;
    // An address left empty (as shipped) is a promotion not set up, not a failed download: no
    // request and no warning at every menu start.
    if (link.empty() && image.empty()) return;
    Reachability* reach = Services::reachability();
    if (reach == nullptr || reach->Current() == NetworkReachability::NotReachable) return;
    WebClient* web = Services::web();
    if (web == nullptr) {
        Log::Warn("promotion: no downloader in this build; the promotion button opens the developer page");
        return;
    }
    // Both run side by side on the downloader's worker; their results come back between frames
    // and only while this component lives (its life token goes with each request).
    if (!image.empty())
        web->RequestPicture(image, lifeToken(), [this](const WebResult& r) { OnImageDownloaded(r); }, downloadOptions);
    if (!link.empty()) web->RequestText(link, lifeToken(), [this](const WebResult& r) { OnLinkDownloaded(r); }, downloadOptions);
}

void ImageDownload::OnLinkDownloaded(const WebResult& result) {
    if (!result.ok) {
        Log::Warn("promotion: {}", result.error);
        return;
    }
    // Downloaded text reaches the link opener only as a checked http(s) link.
    const LinkCheck check = CheckHttpLink(result.text);
    if (!check) {
        Log::Warn("promotion: the downloaded link from '{}' is refused: {}", link, check.reason);
        return;
    }
    Log::Info("promotion: link {}", *check.url);
    // Keeps the URL from the check, not the raw reply, because ButtonClick hands this string
    // straight to the opener.
    downloadedLink = *check.url;
    downloadedLinkBool = true;
}

void ImageDownload::OnImageDownloaded(const WebResult& result) {
    if (!result.ok) {
        Log::Warn("promotion: {}", result.error);
        return;
    }
    ui::SpritePtr sprite = result.picture ? ui::Sprite::Create(result.picture) : nullptr;
    if (!sprite || !sprite->valid()) {
        Log::Warn("promotion: the picture from '{}' is empty", image);
        return;
    }
    // Nothing on the button has changed before this point, so a failed or empty picture leaves its
    // present look.
    downloadedImage = result.picture;
    if (ui::Image* img = DownloadButtonImage.get()) {
        img->sprite = sprite;
        img->color = Color::white();
    }
    if (ui::Text* t = publisherText.get()) t->setEnabled(false);
    if (GameObject* light = ImageLight.get()) light->SetActive(true);
    downloadedImageBool = true;
}

void ImageDownload::ButtonClick() {
    // Covers a press that comes before Start, since the last line dereferences devInfo.
    if (!devInfo) devInfo = DeveloperInfo::Shared();
    // The picture may already be showing while the link is still pending or was refused, so it is
    // not enough by itself.
    if (downloadedLinkBool && downloadedImageBool) {
        if (LinkOpener* links = Services::links()) links->Open(downloadedLink);
        else Log::Warn("promotion: no link opener in this build; not opening '{}'", downloadedLink);
        return;
    }
    devInfo->More();
}

}  // namespace lap::game
