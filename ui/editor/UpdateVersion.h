#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The version this program reports (the settings window shows the same) and compares with the
// update server's: the build's version, "1.1.1".
extern const char* const runningVersion;

// Dotted version numbers ("1.1.1", "2.0"): one to eight groups of one to nine decimal digits.
// Anything else (blanks, signs, letters, empty groups) is not a version.
std::optional<std::vector<int>> parseVersion(const juce::String& text);

// Below 0, 0 or above 0 as a is older than, the same as, or newer than b; missing trailing
// groups count as 0, so "1.2" equals "1.2.0".
int compareVersions(const std::vector<int>& a, const std::vector<int>& b);

// What the server's latest-version answer says: the version and the SHA-256 of its download
// (64 hexadecimal digits, kept in lower case; empty when the answer carries none or a bad one).
struct LatestVersion
{
    juce::String version;
    std::vector<int> numbers;
    juce::String sha256;
};

// Reads the answer text: a JSON object whose "version" is a version text and whose "sha256", when
// present and well formed, names the download's checksum. Nothing for any other text.
std::optional<LatestVersion> parseLatestVersion(const juce::String& answer);
