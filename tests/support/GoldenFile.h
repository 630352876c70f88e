#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Recorded render signatures kept as text, one case a line: its name, then its values. With
// MORVANE_WRITE_GOLDEN set in the environment every case is recorded anew instead of checked.
class GoldenFile
{
  public:
    explicit GoldenFile(std::string filePath) : path(std::move(filePath))
    {
        recording = std::getenv("MORVANE_WRITE_GOLDEN") != nullptr;
        recorded.precision(9);
        if (!recording)
            read();
    }

    bool isRecording() const { return recording; }
    bool hasCases() const { return !cases.empty(); }

    // Records the case, or compares it with its recording: relative to each value, with a floor
    // at a thousandth of the case's largest value so a near-silent window does not demand more
    // precision than the text holds. `where` names a value's place for the failure message.
    ::testing::AssertionResult matches(const std::string& name, const std::vector<float>& actual,
                                       const std::function<std::string(size_t)>& where)
    {
        if (recording)
        {
            recorded << name;
            for (float x : actual)
                recorded << ' ' << x;
            recorded << '\n';
            return ::testing::AssertionSuccess();
        }
        const auto found = cases.find(name);
        if (found == cases.end())
            return ::testing::AssertionFailure() << "no golden data for " << name;
        const auto& expected = found->second;
        if (expected.size() != actual.size())
            return ::testing::AssertionFailure()
                   << name << ": " << actual.size() << " values, recorded " << expected.size();
        float peak = 0.0f;
        for (float x : expected)
            peak = std::max(peak, std::abs(x));
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const float tolerance = 1.0e-5f * std::max(std::abs(expected[i]), 1.0e-3f * peak) + 1.0e-9f;
            if (!(std::abs(actual[i] - expected[i]) <= tolerance))
                return ::testing::AssertionFailure()
                       << name << ", " << where(i) << ": " << actual[i] << ", recorded " << expected[i];
        }
        return ::testing::AssertionSuccess();
    }

    // After the last case: writes the recording, when recording.
    void finishRecording() const
    {
        if (recording)
            std::ofstream(path) << recorded.str();
    }

    const std::string path;

  private:
    void read()
    {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line))
        {
            std::istringstream fields(line);
            std::string name;
            fields >> name;
            std::vector<float> values;
            for (float x; fields >> x;)
                values.push_back(x);
            cases[name] = values;
        }
    }

    bool recording = false;
    std::map<std::string, std::vector<float>> cases;
    std::ostringstream recorded;
};
