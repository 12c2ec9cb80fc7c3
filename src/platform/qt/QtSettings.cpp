#include "platform/qt/QtSettings.h"

namespace tavi {

QtSettings::QtSettings() : store_(QSettings::NativeFormat, QSettings::UserScope, "tavi", "tavi") {}

// A value that is not an integer reads as 0, as an absent one does; it is left as stored.
std::int64_t QtSettings::integer(const std::string& key) const {
    bool ok = false;
    const qlonglong value = store_.value(QString::fromStdString(key)).toLongLong(&ok);
    return ok ? value : 0;
}

void QtSettings::setInteger(const std::string& key, std::int64_t value) {
    store_.setValue(QString::fromStdString(key), static_cast<qlonglong>(value));
    store_.sync();
}

}  // namespace tavi
