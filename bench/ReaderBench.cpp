// Reads the costliest documents the bounded reader accepts, each built right at its limits, and
// reports the CPU time of a read: the parse alone and, for XML, with the tree the program makes
// of it. JUCE keeps every name it parses in one pool for the whole program, emptied of unused
// names at most every 30 seconds, so each document is read ten times with new names, as
// documents opened one after another meet it; the first read and the slowest are shown.
#include "bench/CpuClock.h"
#include "engine/BoundedReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
constexpr int reads = 10;

// A name no other read uses; each sorts before the ones made earlier, so JUCE's pool, a sorted
// array, moves every name it holds to make room for it.
std::string name(int read, int i)
{
    return "-" + std::to_string(9999999 - read * maxDocumentNames - i);
}

// `head`, then `filler` as often as the size cap allows with `tail` after it.
std::string filled(std::string head, const std::string& filler, const std::string& tail)
{
    const auto room = static_cast<size_t>(maxDocumentBytes) - head.size() - tail.size();
    for (size_t n = room / filler.size(); n > 0; --n)
        head += filler;
    return head + tail;
}

// The document of one read, numbered from 0: its distinct names are those of this read alone.
using Document = std::function<std::string(int read)>;

// An element of distinct names; a name is one more than the rest hold.
std::string distinctElements(int read)
{
    std::string head = "<" + name(read, 0) + ">";
    for (int i = 1; i < maxDocumentNames; ++i)
        head += "<" + name(read, i) + "/>";
    return filled(head, "<" + name(read, maxDocumentNames - 1) + "/>", "</" + name(read, 0) + ">");
}

// Attributes of distinct names, then the last one over and over: a tree made of it looks each one
// up among all the others.
std::string distinctAttributes(int read)
{
    std::string head = "<" + name(read, 0);
    for (int i = 1; i < maxDocumentNames; ++i)
        head += " " + name(read, i) + "=\"\"";
    return filled(head, " " + name(read, maxDocumentNames - 1) + "=\"\"", "/>");
}

std::string distinctMembers(int read)
{
    std::string head = "{";
    for (int i = 0; i < maxDocumentNames; ++i)
        head += "\"" + name(read, i) + "\":0,";
    return filled(head, "\"" + name(read, maxDocumentNames - 1) + "\":0,", "\"" + name(read, 0) + "\":0}");
}

struct Case
{
    const char* label;
    bool isJson;
    Document document;
};

bool readXml(const std::string& text, bool withTree)
{
    const auto xml = parseBoundedXml(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    if (xml == nullptr)
        return false;
    if (withTree)
        return juce::ValueTree::fromXml(*xml).isValid();
    return true;
}

bool readJson(const std::string& text)
{
    juce::var result;
    return parseBoundedJson(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), result).wasOk();
}

// The CPU seconds of the first read and of the slowest, or a negative time when the reader refused
// a document.
std::pair<double, double> timeReads(const Case& c, bool withTree)
{
    static int documentsMade = 0;
    double first = 0.0, slowest = 0.0;
    for (int read = 0; read < reads; ++read)
    {
        const auto text = c.document(documentsMade++);
        const double start = threadCpuSeconds();
        const bool ok = c.isJson ? readJson(text) : readXml(text, withTree);
        const double seconds = threadCpuSeconds() - start;
        if (!ok)
            return {-1.0, -1.0};
        if (read == 0)
            first = seconds;
        slowest = std::max(slowest, seconds);
    }
    return {first, slowest};
}
} // namespace

int main()
{
    const auto fixed = [](std::string text) { return [text](int) { return text; }; };
    const Case cases[] = {
        {"XML: elements of distinct names", false, distinctElements},
        {"XML: attributes of distinct names", false, distinctAttributes},
        {"XML: empty elements", false, fixed(filled("<r>", "<a/>", "</r>"))},
        {"XML: elements as deep as allowed", false,
         fixed(filled("<r>",
                      juce::String::repeatedString("<a>", maxDocumentDepth - 1).toStdString() +
                          juce::String::repeatedString("</a>", maxDocumentDepth - 1).toStdString(),
                      "</r>"))},
        {"XML: an attribute value of references", false, fixed(filled("<r a=\"", "&lt;", "\"/>"))},
        {"XML: text between elements", false, fixed(filled("<r>", "x<a/>", "</r>"))},
        {"JSON: members of distinct names", true, distinctMembers},
        {"JSON: empty objects", true, fixed(filled("[", "{},", "{}]"))},
        {"JSON: numbers", true, fixed(filled("[", "0,", "0]"))},
        {"JSON: escapes", true, fixed(filled("[\"", "\\u0041", "\"]"))},
    };

    std::printf("Bounded reader: documents of %d bytes at most, %d levels, %d distinct names; CPU seconds per read\n",
                maxDocumentBytes, maxDocumentDepth, maxDocumentNames);
    std::printf("%-40s %14s %14s %14s %14s\n", "", "parse, first", "parse, worst", "+ tree, first", "+ tree, worst");
    bool allRead = true;
    for (const auto& c : cases)
    {
        const auto parse = timeReads(c, false);
        std::printf("%-40s %14.3f %14.3f", c.label, parse.first, parse.second);
        if (!c.isJson)
        {
            const auto tree = timeReads(c, true);
            std::printf(" %14.3f %14.3f", tree.first, tree.second);
            allRead = allRead && tree.first >= 0.0;
        }
        std::printf("\n");
        std::fflush(stdout);
        allRead = allRead && parse.first >= 0.0;
    }
    if (!allRead)
        std::printf("A negative time is a document the reader refused: the benchmark is wrong.\n");
    return allRead ? 0 : 1;
}
