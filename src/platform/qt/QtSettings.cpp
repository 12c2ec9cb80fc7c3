#include "platform/qt/QtSettings.h"

#include <fcntl.h>

#include <QFile>
#include <QStandardPaths>
#include <charconv>
#include <iostream>

#include "platform/linux/SmallFile.h"
#include "platform/linux/formats/IniGeneralSection.h"

namespace tavi {

QtSettings::QtSettings()
    : file_(
          QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tavi/tavi.conf")
              .toStdString()) {}

// A file that cannot be read, being gone or not a small regular file, holds no key. A value that is
// not a whole decimal number in 64 bits is nobody's integer: no reader takes it for one of its own.
std::optional<std::int64_t> QtSettings::integer(const std::string& key) const {
    const auto text = readSmallRegularFile(AT_FDCWD, file_);
    const auto value = text ? iniGeneralValue(*text, key) : std::nullopt;
    if (!value) return 0;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    if (error != std::errc() || end != value->data() + value->size()) return std::nullopt;
    return number;
}

void QtSettings::setInteger(const std::string& key, std::int64_t value) {
    const auto failure = editSmallRegularFile(
        file_, [&](std::string_view text) { return withIniGeneralValue(text, key, std::to_string(value)); });
    if (failure) std::cerr << "tavi: " << key << " not saved: " << *failure << '\n';
}

}  // namespace tavi
