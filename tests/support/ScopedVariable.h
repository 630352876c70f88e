/*
 * An environment variable's earlier value is kept in the object and put back (or the variable
 * removed again) in the destructor, so nested objects on one name unwind in reverse order.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, given nothing, removes) one environment variable for the lifetime of the object.
class ScopedVariable
{
  public:
    ScopedVariable(const char* variableName, std::optional<std::string> value) : name(variableName)
    {
        // The old value is copied at once, since the setenv or unsetenv below may invalidate
        // getenv's pointer.
        if (const char* old = std::getenv(name))
            saved = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    ~ScopedVariable()
    {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Only the pointer is kept, so the name's storage must outlive the object.
    const char* name;
    std::optional<std::string> saved;
};
