#include "engine/BoundedReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace
{
bool isBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetterOrDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The characters JUCE reads as part of an element or attribute name. Other letters count too in
// JUCE, but not in a scan that reads bytes, so names holding them are refused.
bool isNameChar(char c)
{
    return isLetterOrDigit(c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// Well-formed UTF-8 (Unicode's table 3-7). JUCE steps over other bytes in more than one way and
// can decode them as ASCII (an overlong form or a stray continuation byte reads as '<' or '['),
// so its parsers could see markup where a scan of the bytes sees none.
bool isWellFormedUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end)
    {
        const unsigned lead = *p++;
        if (lead < 0x80)
            continue;
        int continuations = 0;
        unsigned low = 0x80, high = 0xBF; // the range of the byte after the lead
        if (lead >= 0xC2 && lead <= 0xDF)
            continuations = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            continuations = 2;
        else if (lead >= 0xF0 && lead <= 0xF4)
            continuations = 3;
        else
            return false;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        if (end - p < continuations || *p < low || *p > high)
            return false;
        for (int i = 1; i < continuations; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += continuations;
    }
    return true;
}

// The distinct names of a document so far, as JUCE's parsers take them into its shared pool.
class NameCount
{
  public:
    // False once there are more distinct names than a document may hold.
    bool add(std::string_view name)
    {
        names.insert(name);
        return names.size() <= static_cast<size_t>(maxDocumentNames);
    }

  private:
    std::unordered_set<std::string_view> names;
};

// Follows a document as juce::XmlDocument reads it, without recursing, and tells whether it stays
// within the depth and the names and needs no error recovery. The structure and the names of
// elements and attributes are all that is read: text and values are not decoded.
class XmlScan
{
  public:
    // With `headChild` named, the scan ends with the root's first child of that name, when the
    // root has one: what comes after it is not looked at.
    explicit XmlScan(std::string_view text, std::string_view headChildName = {})
        : begin(text.data()), p(text.data()), end(text.data() + text.size()), headChild(headChildName)
    {
    }

    // The bytes the scan took, up to the end of the root element or of the head child, when they
    // stay within the bounds; none when they do not, or when the text ends first.
    std::optional<size_t> boundedLength()
    {
        // Before the root: blanks, comments and processing instructions (the "<?xml" header).
        if (!skipBlanks(true) || !startsElement())
            return {};
        for (int depth = 0;;)
        {
            ++p;
            if (++depth > maxDocumentDepth)
                return {};
            const auto tag = readStartTag();
            if (tag == Tag::invalid)
                return {};
            if (depth == 1)
                root = element;
            else if (depth == 2 && !headChild.empty() && element == headChild)
                inHead = true;
            if (tag == Tag::empty && ends(--depth))
                return taken();
            // Up to the next start tag, through the closing tags on the way. JUCE reads nothing
            // after the root element.
            for (;;)
            {
                if (!skipBlanks(false) || p == end)
                    return {};
                if (startsWith("</"))
                {
                    if (!skipPast(">"))
                        return {};
                    if (ends(--depth))
                        return taken();
                }
                else if (startsWith("<![CDATA["))
                {
                    p += 9;
                    if (!skipPast("]]>"))
                        return {};
                }
                else if (startsElement())
                {
                    break;
                }
                else if (*p == '<' || !skipText())
                {
                    return {};
                }
            }
        }
    }

    bool isBounded() { return boundedLength().has_value(); }

    // After a scan that ended with the head child: the root's name, to close the part read.
    bool endedWithHead() const { return inHead; }
    std::string_view rootName() const { return root; }

  private:
    enum class Tag
    {
        open,
        empty,
        invalid
    };

    const char* const begin;
    const char* p;
    const char* const end;
    const std::string_view headChild;
    NameCount names;
    // The name of the element whose start tag was read last.
    std::string_view element;
    std::string_view root;
    bool inHead = false;

    // Whether the scan is done once `depth` elements are open.
    bool ends(int depth) const { return depth == 0 || (inHead && depth == 1); }

    size_t taken() const { return static_cast<size_t>(p - begin); }

    bool startsWith(std::string_view literal) const
    {
        return static_cast<size_t>(end - p) >= literal.size() && std::memcmp(p, literal.data(), literal.size()) == 0;
    }

    bool startsElement() const { return startsWith("<") && end - p > 1 && isNameChar(p[1]); }

    bool skipPast(std::string_view literal)
    {
        const auto found = std::string_view(p, static_cast<size_t>(end - p)).find(literal);
        if (found == std::string_view::npos)
            return false;
        p += found + literal.size();
        return true;
    }

    // Blanks and comments, as JUCE skips them between names, attributes and elements. It skips
    // processing instructions there too, but one in an element's content can send it back and
    // forth for ever, so only those before the root are taken.
    bool skipBlanks(bool instructions)
    {
        for (;;)
        {
            while (p < end && isBlank(*p))
                ++p;
            if (startsWith("<!--"))
            {
                p += 4;
                if (!skipPast("-->"))
                    return false;
            }
            else if (instructions && startsWith("<?"))
            {
                p += 2;
                if (!skipPast("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // False when the name is one more than the document may hold.
    bool readName()
    {
        const char* const start = p;
        while (p < end && isNameChar(*p))
            ++p;
        return names.add({start, static_cast<size_t>(p - start)});
    }

    // From just after the '<' to just after the '>' or "/>".
    Tag readStartTag()
    {
        const char* const name = p;
        if (!readName())
            return Tag::invalid;
        element = {name, static_cast<size_t>(p - name)};
        for (;;)
        {
            if (!skipBlanks(false) || p == end)
                return Tag::invalid;
            if (startsWith("/>"))
            {
                p += 2;
                return Tag::empty;
            }
            if (*p == '>')
            {
                ++p;
                return Tag::open;
            }
            if (!isNameChar(*p) || !readName())
                return Tag::invalid;
            if (!skipBlanks(false) || p == end || *p != '=')
                return Tag::invalid;
            ++p;
            if (!skipBlanks(false) || p == end || (*p != '"' && *p != '\''))
                return Tag::invalid;
            if (!skipQuoted())
                return Tag::invalid;
        }
    }

    bool skipQuoted()
    {
        const char quote = *p++;
        while (p < end)
        {
            if (*p == quote)
            {
                ++p;
                return true;
            }
            if (*p == '&')
            {
                if (!skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
        return false;
    }

    // Character data up to the next markup. JUCE skips comments inside it.
    bool skipText()
    {
        while (p < end)
        {
            if (*p == '<')
            {
                if (!startsWith("<!--"))
                    return true;
                p += 4;
                if (!skipPast("-->"))
                    return false;
            }
            else if (*p == '&')
            {
                if (!skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
        return false;
    }

    // Letters, digits and '#' up to a ';' ("&amp;", "&#10;"): JUCE resumes inside or just after
    // such a reference. From others it reads up to any later ';', across quotes and tags, and in
    // content it parses a name that starts with '<' as elements.
    bool skipReference()
    {
        const char* name = ++p;
        while (p < end && (isLetterOrDigit(*p) || *p == '#'))
            ++p;
        if (p == name || p == end || *p != ';')
            return false;
        ++p;
        return true;
    }
};

// Follows a document as juce::JSON::parse reads it, counting the arrays and objects open at each
// point and the distinct names of members. Strings are skipped as JUCE reads them: either quote, a
// backslash taking the next character with it. JUCE takes the character after a minus sign (and
// blanks) unchecked, so anything but a digit there is refused.
bool isBoundedJsonText(std::string_view text)
{
    static_assert(maxDocumentDepth <= 64, "one bit per open container");
    const char* p = text.data();
    const char* const end = p + text.size();
    int depth = 0;
    // Bit d - 1 is set when the container open at depth d is an object.
    uint64_t objects = 0;
    // The last character outside strings that is not a blank to JUCE: every blank it skips is a
    // control character or not ASCII.
    char last = 0;
    NameCount names;
    while (p < end)
    {
        const char c = *p++;
        if (c == '[' || c == '{')
        {
            if (++depth > maxDocumentDepth)
                return false;
            const uint64_t bit = uint64_t{1} << (depth - 1);
            objects = c == '{' ? objects | bit : objects & ~bit;
        }
        else if (c == ']' || c == '}')
        {
            // JUCE reads one value and nothing after it.
            if (--depth <= 0)
                return true;
        }
        else if (c == '"' || c == '\'')
        {
            const char* const start = p;
            while (p < end && *p != c)
                if (*p++ == '\\' && p < end)
                    ++p;
            // JUCE takes a member's name in double quotes, right after the '{' or ','.
            const bool isName =
                c == '"' && depth > 0 && (objects >> (depth - 1) & 1) != 0 && (last == '{' || last == ',');
            if (isName && !names.add({start, static_cast<size_t>(p - start)}))
                return false;
            if (p < end)
                ++p;
        }
        else if (c == '-')
        {
            while (p < end && isBlank(*p))
                ++p;
            if (p == end || !isDigit(*p))
                return false;
        }
        if (c > ' ' && c < 0x7f)
            last = c;
    }
    return true;
}

// The text as the parsers read it: up to its first zero byte.
std::string_view readableText(const char* data, size_t bytes)
{
    const auto* zero = static_cast<const char*>(std::memchr(data, 0, bytes));
    return {data, zero != nullptr ? static_cast<size_t>(zero - data) : bytes};
}

bool isBoundedXml(const char* data, size_t bytes)
{
    if (bytes > maxDocumentBytes)
        return false;
    const auto text = readableText(data, bytes);
    return isWellFormedUtf8(text) && XmlScan(text).isBounded();
}

bool isBoundedJson(const char* data, size_t bytes)
{
    if (bytes > maxDocumentBytes)
        return false;
    const auto text = readableText(data, bytes);
    return isWellFormedUtf8(text) && isBoundedJsonText(text);
}

// The whole file, unless it is larger than a document may be. The read stops just past the cap,
// so a file that grows meanwhile, or one that tells no size, is refused too.
bool readBoundedBytes(const juce::File& file, juce::MemoryOutputStream& out)
{
    if (!file.existsAsFile() || file.getSize() > maxDocumentBytes)
        return false;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;
    out.writeFromInputStream(in, maxDocumentBytes + 1);
    return out.getDataSize() <= maxDocumentBytes;
}
} // namespace

std::unique_ptr<juce::XmlElement> readBoundedXml(const juce::File& file)
{
    juce::MemoryOutputStream data;
    // XmlDocument reads nothing from two bytes or fewer.
    if (!readBoundedBytes(file, data) || data.getDataSize() <= 2)
        return {};

    // Decoded as XmlDocument decodes a file: UTF-16 by its byte-order mark, otherwise UTF-8 after
    // any byte-order mark.
    const auto* bytes = static_cast<const char*>(data.getData());
    auto size = data.getDataSize();
    if (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(bytes) ||
        juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(bytes))
        return parseBoundedXml(data.toString());
    if (juce::CharPointer_UTF8::isByteOrderMark(bytes))
    {
        bytes += 3;
        size -= 3;
    }
    if (!isBoundedXml(bytes, size))
        return {};
    return juce::parseXML(juce::String::fromUTF8(bytes, static_cast<int>(size)));
}

std::unique_ptr<juce::XmlElement> readBoundedXmlHead(const juce::File& file, const juce::String& headChild)
{
    // Far more than a preset's id and metadata take, which is what a head holds.
    constexpr juce::int64 firstRead = 4096;

    if (!file.existsAsFile())
        return {};
    juce::FileInputStream in(file);
    const auto size = in.openedOk() ? in.getTotalLength() : juce::int64{-1};
    if (size <= 2 || size > maxDocumentBytes)
        return {};
    juce::MemoryOutputStream data;
    data.writeFromInputStream(in, firstRead);
    const auto* bytes = static_cast<const char*>(data.getData());
    if (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(bytes) ||
        juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(bytes))
        return readBoundedXml(file);

    const auto headChildName = headChild.toStdString();
    // The part of the document up to the end of the head child, closed as its root; or the whole
    // document where the root has no such child. Empty when that part is refused, or when it does
    // not end within the bytes read.
    const auto part = [&headChildName](const juce::MemoryOutputStream& read)
    {
        std::string_view text(static_cast<const char*>(read.getData()), read.getDataSize());
        if (juce::CharPointer_UTF8::isByteOrderMark(text.data()))
            text.remove_prefix(3);
        text = readableText(text.data(), text.size());
        XmlScan scan(text, headChildName);
        const auto length = scan.boundedLength();
        if (!length || !isWellFormedUtf8(text.substr(0, *length)))
            return std::string();
        auto taken = std::string(text.substr(0, *length));
        if (scan.endedWithHead())
            taken += "</" + std::string(scan.rootName()) + ">";
        return taken;
    };

    auto text = part(data);
    // The head ends further on: the rest is read, up to the cap.
    if (text.empty() && static_cast<juce::int64>(data.getDataSize()) < size)
    {
        data.writeFromInputStream(in, maxDocumentBytes + 1 - static_cast<juce::int64>(data.getDataSize()));
        if (data.getDataSize() <= maxDocumentBytes)
            text = part(data);
    }
    if (text.empty())
        return {};
    return juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

std::unique_ptr<juce::XmlElement> parseBoundedXml(const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    if (!isBoundedXml(bytes, std::strlen(bytes)))
        return {};
    return juce::parseXML(text);
}

std::unique_ptr<juce::XmlElement> boundedXmlFromBinary(const void* data, int sizeInBytes)
{
    // JUCE's form: a magic number, the text's length, the text. Only the text is checked here.
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto length = juce::jmin(
        sizeInBytes - 8, static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4))));
    if (length > 0 && !isBoundedXml(static_cast<const char*>(data) + 8, static_cast<size_t>(length)))
        return {};
    return juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
}

juce::Result readBoundedJson(const juce::File& file, juce::var& result)
{
    juce::MemoryOutputStream data;
    if (!readBoundedBytes(file, data))
        return juce::Result::fail("unreadable file");
    return parseBoundedJson(data.toString(), result);
}

juce::Result parseBoundedJson(const juce::String& text, juce::var& result)
{
    const auto* bytes = text.toRawUTF8();
    if (!isBoundedJson(bytes, std::strlen(bytes)))
        return juce::Result::fail("document too large or too deep");
    return juce::JSON::parse(text, result);
}
