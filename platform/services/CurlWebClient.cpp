/*
 * Downloads text and pictures over HTTP with libcurl on one background thread. A request becomes a
 * job that submit() puts in incoming_; the worker starts it, collects the body, decodes a picture
 * if asked, and moves the job to completed_. DeliverCompleted() then runs the callbacks on the
 * thread that calls it. The two queues are shared under mutex_, while the running transfers belong
 * to the worker alone.
 */
#include "platform/core/Log.h"
#include "platform/services/UrlCheck.h"
#include "platform/services/WebClient.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace lap {

namespace {

// One request from submission to delivery. Its unique_ptr moves from queue to queue, but the Job
// itself stays at one address, which curl relies on because it holds raw pointers to it and to
// errorBuffer.
struct Job {
    std::string url;
    bool picture = false;
    WebRequestOptions options;
    OwnerToken owner;
    WebCallback done;
    // Filled by the worker.
    std::string body;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* handle = nullptr;
    WebResult result;
};

// Enforces maxBytes on the bytes that really arrive, which also covers responses that declare no
// length. With a limit of 1000 and 900 stored, a block of 100 is kept, while one of 200 makes 1100
// and stops the transfer.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t n = size * count;
    if (job->body.size() + n > job->options.maxBytes) {
        job->tooLarge = true;
        return 0;  // aborts the transfer with a write error
    }
    job->body.append(data, n);
    return n;
}

class CurlWebClient final : public WebClient {
public:
    CurlWebClient() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        // Started last, because run() uses multi_ at once.
        worker_ = std::thread([this] { run(); });
    }

    ~CurlWebClient() override {
        // The flag is set before the wakeup so the woken loop sees it, and the join comes before
        // the cleanup because the worker uses multi_ until it returns.
        stop_ = true;
        curl_multi_wakeup(multi_);
        worker_.join();
        curl_multi_cleanup(multi_);
    }

    void RequestText(const std::string& url, OwnerToken owner, WebCallback done, WebRequestOptions options) override {
        submit(url, false, std::move(owner), std::move(done), options);
    }
    void RequestPicture(const std::string& url, OwnerToken owner, WebCallback done, WebRequestOptions options) override {
        submit(url, true, std::move(owner), std::move(done), options);
    }

    void DeliverCompleted() override {
        std::deque<std::unique_ptr<Job>> ready;
        {
            std::lock_guard lock(mutex_);
            // Callbacks run after the lock is released, so one may submit a new request, which
            // locks mutex_ itself. A request refused during this loop lands in the emptied
            // completed_ and waits for the next call.
            ready.swap(completed_);
        }
        for (auto& job : ready) {
            --pending_;
            if (job->owner.expired()) continue;  // its owner is gone: drop the result
            if (job->done) job->done(job->result);
        }
    }

    int pending() const override { return pending_; }

private:
    void submit(const std::string& url, bool picture, OwnerToken owner, WebCallback done, WebRequestOptions options) {
        auto job = std::make_unique<Job>();
        job->url = url;
        job->picture = picture;
        job->owner = std::move(owner);
        job->done = std::move(done);
        job->options = options;
        ++pending_;
        const LinkCheck check = CheckHttpLink(url);
        if (!check) {
            // Refused without touching the network; still answered between frames like any request.
            job->result.error = "refused to download '" + url.substr(0, 120) + "': " + check.reason;
            std::lock_guard lock(mutex_);
            completed_.push_back(std::move(job));
            return;
        }
        // From here on the download and its error messages use the address the check returned, not
        // the caller's text.
        job->url = *check.url;
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(job));
        }
        curl_multi_wakeup(multi_);
    }

    void start(std::unique_ptr<Job> job) {
        CURL* h = curl_easy_init();
        Job* raw = job.get();
        raw->handle = h;
        curl_easy_setopt(h, CURLOPT_URL, raw->url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(raw->options.maxRedirects));
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(raw->options.connectTimeoutMs));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(raw->options.totalTimeoutMs));
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(raw->options.maxBytes));
        // Keeps curl from using signals for timeouts, which does not suit a program with several
        // threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, raw);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, raw->errorBuffer);
        // Lets finish() get from the curl handle back to its job.
        curl_easy_setopt(h, CURLOPT_PRIVATE, raw);
        curl_easy_setopt(h, CURLOPT_USERAGENT, "lapline/0.1");
        curl_multi_add_handle(multi_, h);
        active_.push_back(std::move(job));
    }

    // Turns a finished transfer into a result. The curl handle is released first, then r gets
    // either an error or its content with ok set, and the job moves from active_ to completed_.
    void finish(CURL* h, CURLcode code) {
        Job* raw = nullptr;
        curl_easy_getinfo(h, CURLINFO_PRIVATE, &raw);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(multi_, h);
        curl_easy_cleanup(h);
        WebResult& r = raw->result;
        r.status = status;
        if (code != CURLE_OK) {
            if (raw->tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                r.error = "download of '" + raw->url + "' is larger than " + std::to_string(raw->options.maxBytes) + " bytes";
            else
                r.error = "download of '" + raw->url + "' failed: " + (raw->errorBuffer[0] ? raw->errorBuffer : curl_easy_strerror(code));
        } else if (status < 200 || status >= 300) {
            r.error = "download of '" + raw->url + "' failed: HTTP " + std::to_string(status);
        } else if (raw->picture) {
            std::string why;
            // Decoding here keeps that work on the worker thread.
            Image img = Image::Decode(raw->body.data(), raw->body.size(), &why, raw->options.maxPixels);
            if (img.empty()) r.error = "download of '" + raw->url + "' cannot be used: " + why;
            else {
                r.picture = std::make_shared<Image>(std::move(img));
                r.ok = true;
            }
        } else {
            r.text = std::move(raw->body);
            r.ok = true;
        }
        raw->body.clear();
        std::unique_ptr<Job> owned;
        for (auto it = active_.begin(); it != active_.end(); ++it)
            if (it->get() == raw) {
                owned = std::move(*it);
                active_.erase(it);
                break;
            }
        std::lock_guard lock(mutex_);
        completed_.push_back(std::move(owned));
    }

    void run() {
        while (!stop_) {
            {
                std::deque<std::unique_ptr<Job>> fresh;
                {
                    std::lock_guard lock(mutex_);
                    fresh.swap(incoming_);
                }
                for (auto& j : fresh) start(std::move(j));
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi_, &left))
                if (m->msg == CURLMSG_DONE) finish(m->easy_handle, m->data.result);
            // Sleeps until there is network activity, a wakeup or 200 ms have passed. A wakeup
            // sent just before this call still ends it at once, so a job queued after the swap
            // above is not left waiting.
            curl_multi_poll(multi_, nullptr, 0, 200, nullptr);
        }
        // Shutting down: abandon transfers still running; their owners never hear back.
        for (auto& job : active_) {
            curl_multi_remove_handle(multi_, job->handle);
            curl_easy_cleanup(job->handle);
        }
        active_.clear();
    }

    CURLM* multi_ = nullptr;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<Job>> incoming_;
    std::deque<std::unique_ptr<Job>> completed_;
    std::vector<std::unique_ptr<Job>> active_;  // worker thread only
    // Requests not yet delivered, including refused and finished ones still in completed_.
    std::atomic<int> pending_{0};
};

}  // namespace

std::unique_ptr<WebClient> MakeCurlWebClient() { return std::make_unique<CurlWebClient>(); }

}  // namespace lap
