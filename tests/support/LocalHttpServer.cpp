/*
 * Serves canned HTTP replies on the loopback address from a thread of its own, taking one
 * connection at a time. run polls the listener every 50 ms so a stop request is seen promptly, and
 * hands each client to serve. serve reads the request line with readRequest, records the path and
 * picks its response under the lock that respond also takes, then stalls, sends a truncated reply
 * or sends a full reply and waits for the client to close. Every wait is bounded by 50 ms polls
 * and a 5 s deadline.
 */
#include "support/LocalHttpServer.h"

#include <cstdlib>

// The body holds the string's UTF-8 bytes, without a terminating zero.
LocalHttpServer::Response LocalHttpServer::text(const juce::String& body, int status)
{
    Response response;
    response.status = status;
    response.body.append(body.toRawUTF8(), body.getNumBytesAsUTF8());
    return response;
}

LocalHttpServer::Response LocalHttpServer::bytes(const juce::MemoryBlock& body)
{
    Response response;
    response.body = body;
    return response;
}

LocalHttpServer::LocalHttpServer() : juce::Thread("Local HTTP server")
{
    // A proxy set in the environment must never see the test requests.
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    // Port 0 lets the system pick a free port, which baseAddress reads back; the listener is bound
    // before the thread starts so run never sees it unbound.
    listener.createListener(0, "127.0.0.1");
    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    signalThreadShouldExit();
    // No timeout is needed: every loop on the server thread checks threadShouldExit at least every
    // 50 ms. The listener closes only once the thread has stopped using it.
    waitForThreadToExit(-1);
    listener.close();
}

void LocalHttpServer::respond(const juce::String& path, Response response)
{
    const juce::ScopedLock scoped(lock);
    responses[path] = std::move(response);
}

juce::String LocalHttpServer::baseAddress() const
{
    return "http://127.0.0.1:" + juce::String(listener.getBoundPort()) + "/";
}

juce::StringArray LocalHttpServer::requestedPaths() const
{
    const juce::ScopedLock scoped(lock);
    return requested;
}

// Nothing listens on the port once it is closed, so a connection to it is refused unless something
// else binds it meanwhile.
juce::String LocalHttpServer::refusedAddress()
{
    juce::StreamingSocket socket;
    socket.createListener(0, "127.0.0.1");
    const int port = socket.getBoundPort();
    socket.close();
    return "http://127.0.0.1:" + juce::String(port) + "/";
}

void LocalHttpServer::run()
{
    while (!threadShouldExit())
    {
        if (listener.waitUntilReady(true, 50) != 1)
            continue;
        // The accepted socket is owned here and closed when serve returns.
        if (std::unique_ptr<juce::StreamingSocket> client{listener.waitForNextConnection()})
            serve(*client);
    }
}

bool LocalHttpServer::readRequest(juce::StreamingSocket& client, juce::String& path)
{
    juce::MemoryBlock received;
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    // Only the headers are read; a request body is ignored.
    while (!received.toString().contains("\r\n\r\n"))
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounter() > end)
            return false;
        if (client.waitUntilReady(true, 50) != 1)
            continue;
        char buffer[1024];
        const int read = client.read(buffer, sizeof(buffer), false);
        if (read <= 0)
            return false;
        received.append(buffer, (size_t)read);
    }
    // "GET /path HTTP/1.1"
    path = received.toString().upToFirstOccurrenceOf("\r\n", false, false).fromFirstOccurrenceOf("/", false, false);
    // "GET /api/latestversion HTTP/1.1" becomes "api/latestversion HTTP/1.1" after the first
    // slash, then "api/latestversion"; a query string stays in the path.
    path = path.upToLastOccurrenceOf(" HTTP/", false, false);
    return true;
}

void LocalHttpServer::serve(juce::StreamingSocket& client)
{
    juce::String path;
    if (!readRequest(client, path))
        return;

    Response response;
    {
        const juce::ScopedLock scoped(lock);
        // Recorded before the lookup, so unknown and stalled requests also appear in
        // requestedPaths.
        requested.add(path);
        const auto found = responses.find(path);
        // A copy is taken so the reply goes out without holding the lock.
        response = found != responses.end() ? found->second : text("", 404);
    }

    if (response.stall)
    {
        // Hold the connection until the client gives up or the server ends.
        char buffer[256];
        while (!threadShouldExit())
            if (client.waitUntilReady(true, 50) == 1 && client.read(buffer, sizeof(buffer), false) <= 0)
                return;
        return;
    }

    // A 10-byte truncated body is announced as 1010 bytes, so the client waits for data that never
    // comes until the socket closes.
    const auto announced = (int)response.body.getSize() + (response.truncated ? 1000 : 0);
    const juce::String header = "HTTP/1.1 " + juce::String(response.status) +
                                " Test\r\nContent-Length: " + juce::String(announced) + "\r\nConnection: close\r\n\r\n";
    juce::MemoryBlock reply(header.toRawUTF8(), header.getNumBytesAsUTF8());
    reply.append(response.body.getData(), response.body.getSize());
    // Reading left the socket non-blocking, so a full send buffer refuses more until it drains.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    for (size_t sent = 0; sent < reply.getSize();)
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounter() > deadline)
            return;
        const int written =
            client.write(static_cast<const char*>(reply.getData()) + sent, (int)(reply.getSize() - sent));
        // Partial writes advance sent; a refused write waits up to 50 ms for room before retrying.
        if (written > 0)
            sent += (size_t)written;
        else if (client.waitUntilReady(false, 50) < 0)
            return;
    }

    // Returning here closes the socket with the announced bytes still missing.
    if (response.truncated)
        return;

    // Closing first could reset the connection before the client has read everything.
    char buffer[256];
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    // A read of zero or less means the client closed its end.
    while (!threadShouldExit() && juce::Time::getMillisecondCounter() < end)
        if (client.waitUntilReady(true, 50) == 1 && client.read(buffer, sizeof(buffer), false) <= 0)
            return;
}
