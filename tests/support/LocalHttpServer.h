#pragma once

#include <juce_core/juce_core.h>

#include <map>

// A tiny HTTP server on 127.0.0.1 for tests: answers GET requests for set paths (404 for any
// other), one connection at a time, and records the paths asked for. Nothing leaves the machine.
class LocalHttpServer : private juce::Thread
{
  public:
    struct Response
    {
        int status = 200;
        juce::MemoryBlock body;
        // Announces more bytes than it sends, then closes: a transfer broken off.
        bool truncated = false;
        // Accepts the request and never answers.
        bool stall = false;
    };

    static Response text(const juce::String& body, int status = 200);
    static Response bytes(const juce::MemoryBlock& body);

    LocalHttpServer();
    ~LocalHttpServer() override;

    // path without the leading "/", such as "api/latestversion".
    void respond(const juce::String& path, Response response);

    // "http://127.0.0.1:<port>/".
    juce::String baseAddress() const;
    juce::StringArray requestedPaths() const;

    // The address of a port that was just closed, so a connection to it is refused.
    static juce::String refusedAddress();

  private:
    void run() override;
    void serve(juce::StreamingSocket& client);
    bool readRequest(juce::StreamingSocket& client, juce::String& path);

    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    std::map<juce::String, Response> responses;
    juce::StringArray requested;
};
