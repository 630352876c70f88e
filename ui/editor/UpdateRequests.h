#pragma once

#include "ui/editor/UpdateFlow.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// The update check's requests to the server: the latest-version question and the download. One
// runs at a time on a thread of its own; its result reaches the message thread.
class UpdateRequests : private juce::Thread
{
  public:
    struct Limits
    {
        // Passed to the connection: it also ends a transfer that stalls for as long.
        int connectionTimeoutMs = 10000;
        int answerBytes = 4096;
        juce::int64 downloadBytes = juce::int64(512) * 1024 * 1024;
    };

    explicit UpdateRequests(Limits limits);
    // Breaks off a running request and waits for its thread; its result is never delivered.
    ~UpdateRequests() override;

    // Asks url with a plain GET and hands the answer to done on the message thread.
    void fetchLatestVersion(const juce::String& url, std::function<void(const VersionReply&)> done);

    // Writes the body of url into target (a new file) and hands the result to done on the
    // message thread.
    void download(const juce::String& url, const juce::File& target, std::function<void(const DownloadResult&)> done);

  private:
    void start(const juce::String& url);
    void run() override;
    void readAnswer(bool connected);
    void readDownload(bool connected);
    void deliver();

    const Limits limits;
    std::unique_ptr<juce::WebInputStream> stream;
    bool downloading = false;
    // From the start of a request until its result is handed on: one at a time.
    bool busy = false;
    VersionReply reply;
    DownloadResult result;
    std::function<void(const VersionReply&)> onAnswer;
    std::function<void(const DownloadResult&)> onDownload;
    // Read and cleared on the message thread only: results posted after destruction are dropped.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
