#pragma once

#include <stdexcept>
#include <string>

namespace velora {

// A value of the per-user store that exists but is not text.
class UserValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Per-user string values under a key path (the per-user registry on Windows).
class UserValueStore {
public:
    virtual ~UserValueStore() = default;

    // Opens keyPath (creating it when missing) and reads the string value
    // name. A key that cannot be opened or a missing value reads as empty; an
    // empty value is written back as an empty string value. A value that is
    // not text throws UserValueError.
    virtual std::string ReadUserValue(const std::string& keyPath, const std::string& name) = 0;

    // Opens keyPath (creating it when missing) and writes value as the string
    // value name. If the key cannot be opened nothing is written and nothing
    // is reported.
    virtual void WriteUserValue(const std::string& keyPath, const std::string& name,
                                const std::string& value) = 0;
};

}  // namespace velora
