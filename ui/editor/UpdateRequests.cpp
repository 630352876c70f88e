/*
 * Runs one web request at a time on its own thread and brings its result back to the message
 * thread. start opens the stream and the thread, run reads into reply or result and posts deliver,
 * and deliver joins the thread, frees the stream and calls the stored callback once.
 */
#include "ui/editor/UpdateRequests.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

UpdateRequests::UpdateRequests(Limits limitsToUse) : juce::Thread("Update request"), limits(limitsToUse) {}

UpdateRequests::~UpdateRequests()
{
    *alive = false;
    signalThreadShouldExit();
    if (stream != nullptr)
        stream->cancel();
    waitForThreadToExit(-1);
}

void UpdateRequests::fetchLatestVersion(const juce::String& url, std::function<void(const VersionReply&)> done)
{
    downloading = false;
    reply = {};
    onAnswer = std::move(done);
    start(url);
}

void UpdateRequests::download(const juce::String& url, const juce::File& target,
                              std::function<void(const DownloadResult&)> done)
{
    downloading = true;
    result = {};
    result.installerFile = target;
    onDownload = std::move(done);
    start(url);
}

void UpdateRequests::start(const juce::String& url)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert(!busy);
    busy = true;
    // Made here and freed only after the thread ends, so the destructor can always cancel it.
    stream = std::make_unique<juce::WebInputStream>(juce::URL(url), false);
    stream->withConnectionTimeout(limits.connectionTimeoutMs);
    stream->withNumRedirectsToFollow(5);
    startThread();
}

void UpdateRequests::run()
{
    // An answer with a status line counts as a connection, even when its body then breaks off.
    const bool connected = stream->connect(nullptr) && stream->getStatusCode() > 0;
    if (downloading)
        readDownload(connected);
    else
        readAnswer(connected);

    // The flag is copied by value into the call and so outlives this object; this is touched only
    // while the flag reads true.
    juce::MessageManager::callAsync(
        [this, flag = alive]
        {
            if (*flag)
                deliver();
        });
}

void UpdateRequests::readAnswer(bool connected)
{
    // Not connected leaves reply at its reset defaults: noConnection and status 0.
    if (!connected)
        return;

    reply.statusCode = stream->getStatusCode();
    juce::MemoryOutputStream body;
    // One byte past the limit is asked for so an oversized answer shows: with 4096 allowed,
    // reading 4097 marks it unreadable.
    const auto read = body.writeFromInputStream(*stream, limits.answerBytes + 1);
    const auto* text = static_cast<const char*>(body.getData());
    if (stream->isError() || read > limits.answerBytes ||
        !juce::CharPointer_UTF8::isValidString(text, (int)body.getDataSize()))
    {
        reply.outcome = VersionReply::Outcome::unreadable;
        return;
    }
    reply.outcome = VersionReply::Outcome::answered;
    reply.body = juce::String::fromUTF8(text, (int)body.getDataSize());
}

void UpdateRequests::readDownload(bool connected)
{
    if (!connected)
    {
        result.downloadError = true;
        return;
    }

    result.statusCode = stream->getStatusCode();
    result.statusFailed = result.statusCode >= 400;
    if (result.statusFailed)
        return;

    {
        // The scope closes the file before it is hashed below, so the hash covers all that was
        // written.
        juce::FileOutputStream out(result.installerFile);
        if (!out.openedOk())
        {
            result.downloadError = true;
            return;
        }

        juce::HeapBlock<char> buffer(65536);
        for (;;)
        {
            const int read = stream->read(buffer.get(), 65536);
            if (read <= 0)
                break;
            // size grows before the write, so the chunk that crosses the limit is never written,
            // and no checksum is made for it.
            result.size += read;
            if (result.size > limits.downloadBytes)
            {
                result.tooLarge = true;
                return;
            }
            if (!out.write(buffer.get(), (size_t)read))
                break;
        }
        out.flush();
        result.downloadError = stream->isError() || out.getStatus().failed() || threadShouldExit();
    }

    if (!result.downloadError && result.size > 0)
        result.sha256 = juce::SHA256(result.installerFile).toHexString();
}

void UpdateRequests::deliver()
{
    waitForThreadToExit(-1);
    stream.reset();
    busy = false;
    if (downloading)
    {
        // exchange empties the slot before the call, and busy is already false, so the callback
        // can start the next request.
        if (auto done = std::exchange(onDownload, nullptr))
            done(result);
    }
    else if (auto done = std::exchange(onAnswer, nullptr))
        done(reply);
}
