#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Readable gtest failure messages for JUCE text types.
namespace juce
{
inline void PrintTo(const String& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const StringArray& a, std::ostream* os)
{
    *os << "{ " << a.joinIntoString("\", \"").quoted().toStdString() << " }";
}
} // namespace juce
