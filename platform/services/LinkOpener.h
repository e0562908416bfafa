#pragma once
// LinkOpener: hands a link to the system browser or store app. Only schemes in the allowed list
// are opened (http, https and the store scheme the game uses); anything else is refused with a
// log line and Open returns false. setAllowedSchemes adds a store scheme from configuration.
// Main thread.
#include <string>
#include <string_view>
#include <vector>

namespace lap {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // True when the link was handed on.
    bool Open(std::string_view url);
    void setAllowedSchemes(std::vector<std::string> schemes) { allowed_ = std::move(schemes); }
    bool IsAllowed(std::string_view url) const;

protected:
    virtual bool openChecked(const std::string& url) = 0;

private:
    std::vector<std::string> allowed_{"http", "https"};
};

// Headless twin: remembers every link it was asked to open.
class RecordingLinkOpener final : public LinkOpener {
public:
    const std::vector<std::string>& opened() const { return opened_; }
    void clear() { opened_.clear(); }

protected:
    bool openChecked(const std::string& url) override {
        opened_.push_back(url);
        return true;
    }

private:
    std::vector<std::string> opened_;
};

}  // namespace lap
