#include "targets/VstStateTrailer.h"

#include "engine/BoundedReader.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace
{
constexpr char trailerMagic[] = "JUCEPrivateData";
constexpr size_t magicBytes = sizeof(trailerMagic) - 1;
constexpr size_t sizeFieldBytes = 8;
constexpr size_t leadingZeroBytes = 8;
constexpr size_t trailerBytes = leadingZeroBytes + sizeFieldBytes + magicBytes;

// Walks private data as ValueTree::readFromStream and var::readFromStream read it, and refuses it
// where they would read past its end, reserve room for more than it holds or recurse deeper than
// the bounded reader allows. Stricter than they are: each value fills exactly the length before
// it, as the wrapper writes it, so the walk and JUCE's reader always stand at the same byte.
class PrivateDataScan
{
  public:
    PrivateDataScan(const char* data, size_t size) : at(data), end(data + size) {}

    bool tree(int depth)
    {
        int properties = 0;
        if (depth > maxDocumentDepth || !name() || !count(properties))
            return false;
        for (int i = 0; i < properties; ++i)
            if (!name() || !value(depth + 1))
                return false;
        return counted(&PrivateDataScan::tree, depth);
    }

  private:
    // var::writeToStream's markers.
    enum Marker
    {
        intMarker = 1,
        trueMarker = 2,
        falseMarker = 3,
        doubleMarker = 4,
        int64Marker = 6,
        arrayMarker = 7
    };

    // A length, then that many bytes: a marker and the value. Strings, binary data and markers
    // JUCE does not know are copied or skipped by the length, which lies inside the data.
    bool value(int depth)
    {
        int length = 0;
        if (depth > maxDocumentDepth || !count(length))
            return false;
        if (length == 0)
            return true;

        const char* valueEnd = at + length;
        bool fits = true;
        switch (*at++)
        {
        case intMarker:
            fits = valueEnd - at == 4;
            break;
        case doubleMarker:
        case int64Marker:
            fits = valueEnd - at == 8;
            break;
        case trueMarker:
        case falseMarker:
            fits = at == valueEnd;
            break;
        case arrayMarker:
            fits = counted(&PrivateDataScan::value, depth) && at == valueEnd;
            break;
        default:
            break;
        }
        at = valueEnd;
        return fits;
    }

    // A count, then that many trees or values one level deeper: a tree's children, an array's
    // elements.
    bool counted(bool (PrivateDataScan::*item)(int), int depth)
    {
        int number = 0;
        if (!count(number))
            return false;
        for (int i = 0; i < number; ++i)
            if (!(this->*item)(depth + 1))
                return false;
        return true;
    }

    // A non-empty text ending in a zero byte: a tree's type or a property's name.
    bool name()
    {
        const auto* zero = static_cast<const char*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
        if (zero == nullptr || zero == at)
            return false;
        at = zero + 1;
        return true;
    }

    // InputStream::readCompressedInt's form; a count is never negative, and each thing it counts
    // takes at least one of the bytes left.
    bool count(int& result)
    {
        if (at == end)
            return false;
        const auto sizeByte = static_cast<juce::uint8>(*at++);
        const auto numBytes = static_cast<size_t>(sizeByte & 0x7f);
        if (numBytes > 4 || numBytes > static_cast<size_t>(end - at) || (sizeByte & 0x80) != 0)
            return false;
        juce::uint32 value = 0;
        for (size_t i = 0; i < numBytes; ++i)
            value |= static_cast<juce::uint32>(static_cast<juce::uint8>(at[i])) << (8 * i);
        at += numBytes;
        if (value > static_cast<juce::uint32>(end - at))
            return false;
        result = static_cast<int>(value);
        return true;
    }

    const char* at;
    const char* const end;
};
} // namespace

VstStateParts splitVstState(const void* block, int sizeInBytes)
{
    VstStateParts parts;
    if (sizeInBytes <= 0)
        return parts;

    const auto size = static_cast<size_t>(sizeInBytes);
    const auto* bytes = static_cast<const char*>(block);
    parts.processorStateSize = size;
    if (size < trailerBytes || std::memcmp(bytes + size - magicBytes, trailerMagic, magicBytes) != 0)
        return parts;

    juce::uint64 privateSize = 0;
    std::memcpy(&privateSize, bytes + size - magicBytes - sizeFieldBytes, sizeFieldBytes);
    privateSize = juce::ByteOrder::swapIfBigEndian(privateSize);
    if (privateSize > size - trailerBytes)
        return parts;

    parts.processorStateSize = size - trailerBytes - static_cast<size_t>(privateSize);
    const auto* privateData = bytes + parts.processorStateSize + leadingZeroBytes;
    if (privateSize > 0 && privateSize <= maxPrivateDataBytes &&
        PrivateDataScan(privateData, static_cast<size_t>(privateSize)).tree(0))
    {
        parts.privateData = privateData;
        parts.privateDataSize = static_cast<size_t>(privateSize);
    }
    return parts;
}
