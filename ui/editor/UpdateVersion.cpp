/*
 * Turns dotted version texts into number lists, orders two lists group by group, and reads the
 * update server's JSON answer into a LatestVersion. parseLatestVersion checks the answer one step
 * at a time and gives nothing at the first failure. A missing or malformed checksum does not
 * reject the answer; it only leaves sha256 empty.
 */
#include "ui/editor/UpdateVersion.h"

#include "engine/BoundedReader.h"

const char* const runningVersion = JucePlugin_VersionString;

std::optional<std::vector<int>> parseVersion(const juce::String& text)
{
    const auto groups = juce::StringArray::fromTokens(text, ".", "");
    // More than eight groups fails before any group is read, even when every group is digits.
    if (text.isEmpty() || groups.size() > 8)
        return std::nullopt;

    std::vector<int> numbers;
    for (const auto& group : groups)
    {
        // Nine digits at most keep getIntValue within int: 999999999 fits, while ten digits could
        // overflow.
        if (group.isEmpty() || group.length() > 9 || !group.containsOnly("0123456789"))
            return std::nullopt;
        numbers.push_back(group.getIntValue());
    }
    return numbers;
}

int compareVersions(const std::vector<int>& a, const std::vector<int>& b)
{
    // Groups past the end of the shorter list read as 0. Comparing {1,2} with {1,2,0} reaches i =
    // 2 with x = 0 and y = 0, and returns 0.
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

namespace
{
juce::String checksumOf(const juce::var& value)
{
    if (!value.isString())
        return {};
    const auto text = value.toString().toLowerCase();
    // Upper-case hex digits are lowered first, then accepted. Anything other than 64 hex digits
    // gives an empty text.
    return text.length() == 64 && text.containsOnly("0123456789abcdef") ? text : juce::String();
}
} // namespace

std::optional<LatestVersion> parseLatestVersion(const juce::String& answer)
{
    juce::var parsed;
    if (parseBoundedJson(answer, parsed).failed())
        return std::nullopt;

    const auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return std::nullopt;

    const auto& version = object->getProperty("version");
    if (!version.isString())
        return std::nullopt;

    auto numbers = parseVersion(version.toString());
    if (!numbers)
        return std::nullopt;

    return LatestVersion{version.toString(), std::move(*numbers), checksumOf(object->getProperty("sha256"))};
}
