#pragma once

#include <map>

#include "platform/DesktopServices.h"

namespace tavi {

class SimSettings : public Settings {
public:
    std::optional<std::int64_t> integer(const std::string& key) const override {
        auto it = values.find(key);
        return it == values.end() ? 0 : it->second;
    }
    void setInteger(const std::string& key, std::int64_t value) override {
        values[key] = value;
        ++writes;
    }

    // A key holding nothing stands for a stored value that is not an integer.
    std::map<std::string, std::optional<std::int64_t>> values;
    int writes = 0;
};

}  // namespace tavi
