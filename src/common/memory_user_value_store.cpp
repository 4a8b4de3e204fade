/*
 * Per-user values are held in a map keyed by key path and value name, with sets for non-text
 * values and for blocked key paths that ReadUserValue and WriteUserValue consult first. SetValue,
 * SetNonTextValue and BlockKey set up those states without counting as writes.
 */
#include "common/memory_user_value_store.h"

namespace velora {

std::string MemoryUserValueStore::ReadUserValue(const std::string& keyPath, const std::string& name) {
    // A blocked key reads as empty and skips the write-back below.
    if (blocked_.contains(keyPath)) return {};
    const Key key{keyPath, name};
    if (nonText_.contains(key)) throw UserValueError("Invalid data type for '" + name + "'");
    const auto found = values_.find(key);
    // A missing or empty value is written back as empty, and that write counts in WriteCount.
    if (found != values_.end() && !found->second.empty()) return found->second;
    WriteUserValue(keyPath, name, {});
    return {};
}

void MemoryUserValueStore::WriteUserValue(const std::string& keyPath, const std::string& name,
                                          const std::string& value) {
    if (blocked_.contains(keyPath)) return;
    const Key key{keyPath, name};
    nonText_.erase(key);
    // Incremented by every unblocked write, including the write-back from a read.
    values_[key] = value;
    ++writes_;
}

std::optional<std::string> MemoryUserValueStore::Value(const std::string& keyPath,
                                                       const std::string& name) const {
    const auto found = values_.find(Key{keyPath, name});
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void MemoryUserValueStore::SetValue(const std::string& keyPath, const std::string& name,
                                    const std::string& value) {
    values_[Key{keyPath, name}] = value;
    nonText_.erase(Key{keyPath, name});
}

void MemoryUserValueStore::SetNonTextValue(const std::string& keyPath, const std::string& name) {
    values_.erase(Key{keyPath, name});
    nonText_.insert(Key{keyPath, name});
}

void MemoryUserValueStore::BlockKey(const std::string& keyPath) { blocked_.insert(keyPath); }

}  // namespace velora
