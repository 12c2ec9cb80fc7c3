#pragma once

namespace tavi {

// A repeating main-thread timer. Destroying it invalidates it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

}  // namespace tavi
