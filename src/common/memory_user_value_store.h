#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "common/user_value_store.h"

namespace velora {

// The per-user store held in memory: for tests and tools that must leave the
// operator's own settings alone. Keys can be made unopenable and values
// non-text to reach the store's failure paths.
class MemoryUserValueStore final : public UserValueStore {
public:
    std::string ReadUserValue(const std::string& keyPath, const std::string& name) override;
    void WriteUserValue(const std::string& keyPath, const std::string& name,
                        const std::string& value) override;

    // The stored text, or nothing when the value does not exist.
    std::optional<std::string> Value(const std::string& keyPath, const std::string& name) const;
    void SetValue(const std::string& keyPath, const std::string& name, const std::string& value);
    // Makes the value one that is not text (reading it throws).
    void SetNonTextValue(const std::string& keyPath, const std::string& name);
    // Makes every later open of keyPath fail.
    void BlockKey(const std::string& keyPath);

    int WriteCount() const { return writes_; }

private:
    using Key = std::pair<std::string, std::string>;
    std::map<Key, std::string> values_;
    std::set<Key> nonText_;
    std::set<std::string> blocked_;
    int writes_ = 0;
};

}  // namespace velora
