#include "platform/linux/SettingsFile.h"

#include <fcntl.h>

#include <iostream>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/SmallFile.h"
#include "platform/linux/UserDirs.h"
#include "platform/linux/formats/IniGeneralSection.h"
#include "platform/linux/formats/WholeNumber.h"

namespace tavi {

SettingsFile::SettingsFile() : file_(configHome(LinuxFileSystem().homeDirectory()) / "tavi" / "tavi.conf") {}

// A file that cannot be read, being gone or not a small regular file, holds no key. A value that is
// not a whole decimal number in 64 bits is nobody's integer: no reader takes it for one of its own.
std::optional<std::int64_t> SettingsFile::integer(const std::string& key) const {
    const auto text = readSmallRegularFile(AT_FDCWD, file_);
    const auto value = text ? iniGeneralValue(*text, key) : std::nullopt;
    if (!value) return 0;
    return wholeNumber(*value);
}

void SettingsFile::setInteger(const std::string& key, std::int64_t value) {
    const auto failure = editSmallRegularFile(
        file_, [&](std::string_view text) { return withIniGeneralValue(text, key, std::to_string(value)); });
    if (failure) std::cerr << "tavi: " << key << " not saved: " << *failure << '\n';
}

}  // namespace tavi
