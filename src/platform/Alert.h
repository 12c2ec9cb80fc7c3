#pragma once

#include <string>

namespace tavi {

enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

// A modal alert with the platform's single default button.
struct Alert {
    std::string messageText;
    std::string informativeText;
    AlertStyle style = AlertStyle::Informational;
    friend bool operator==(const Alert&, const Alert&) = default;
};

}  // namespace tavi
