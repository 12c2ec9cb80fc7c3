#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavi {

// The per-user settings store: integers by key, persisted without an explicit save.
class Settings {
public:
    virtual ~Settings() = default;
    // The stored integer, or 0 when the key is absent; nothing when what is stored under the key
    // is not an integer (a hand-edited "abc"), which every reader treats as a value not its own.
    virtual std::optional<std::int64_t> integer(const std::string& key) const = 0;
    virtual void setInteger(const std::string& key, std::int64_t value) = 0;
};

}  // namespace tavi
