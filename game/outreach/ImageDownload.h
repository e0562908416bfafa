#pragma once
// ImageDownload: the menu's promotion button. At start it downloads a picture and a target link
// from the addresses in devInfo (androidBitlyImage, androidBitlyLink) through Services::web(),
// when the device reports any internet reachability. Once the picture has arrived the button
// shows it (publisherText hidden, ImageLight shown); once both have arrived a press opens the
// downloaded link, otherwise the developer's store page (devInfo.More()).
//
// Checks (downloaded data is outside input):
//   - the link text is trimmed and accepted only as a non-empty absolute http(s) URL of at most
//     2048 characters (platform/services/UrlCheck.h); anything else ("", "file:", "javascript:",
//     a huge reply) is a failed download: logged, and the button keeps opening the developer page;
//   - the picture counts only when it decoded to a picture with width and height > 0;
//   - the downloader applies timeouts, a size cap and http(s)-only redirects;
//   - a completion that arrives after this component is gone is dropped.
// Nothing blocks a frame: both requests run on the downloader's worker and their results arrive
// between frames. Each download is tried once per creation of the component.
// Main thread only.
#include "platform/core/Image.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"
#include "platform/services/WebClient.h"

#include <memory>
#include <string>

namespace lap {
class GameObject;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace lap

namespace lap::game {

class DeveloperInfo;

class ImageDownload : public Behaviour {
public:
    // ---- fields, in declaration order ---------------------------------------------------------
    std::shared_ptr<const DeveloperInfo> devInfo;  // null: DeveloperInfo::Shared() at Start
    std::string link;
    std::string image;
    ImagePtr downloadedImage;
    std::string downloadedLink;
    Ref<GameObject> ImageLight;
    Ref<ui::Image> DownloadButtonImage;
    Ref<GameObject> DownloadButton;
    Ref<ui::Text> publisherText;
    bool downloadedLinkBool = false;
    bool downloadedImageBool = false;
    // Limits of the two downloads (timeouts, size cap); the downloader's defaults unless set.
    WebRequestOptions downloadOptions;

    void ButtonClick();

    // Hooks for the two downloads' results (what the web client hands over between frames).
    void OnLinkDownloaded(const WebResult& result);
    void OnImageDownloaded(const WebResult& result);

protected:
    void Start() override;
};

}  // namespace lap::game
