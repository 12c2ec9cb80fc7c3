#pragma once

namespace tavi {

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether the session lets the agent watch the pointer globally and post keys. With
    // `prompt`, an untrusted process also asks the system to show its own prompt, where it has one.
    virtual bool isProcessTrusted(bool prompt) = 0;
};

}  // namespace tavi
