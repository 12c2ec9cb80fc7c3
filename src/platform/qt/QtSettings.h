/*
 * Reads and writes integer settings by string key through one QSettings store.
 */
#pragma once

#include <QSettings>

#include "platform/DesktopServices.h"

namespace tavi {

// Per-user settings in $XDG_CONFIG_HOME/tavi/tavi.conf.
class QtSettings : public Settings {
public:
    QtSettings();
    std::int64_t integer(const std::string& key) const override;
    void setInteger(const std::string& key, std::int64_t value) override;

private:
    // Mutable so that the const integer() may use the store without restriction.
    mutable QSettings store_;
};

}  // namespace tavi
