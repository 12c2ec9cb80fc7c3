#pragma once

#include <memory>

#include "platform/Size.h"

namespace tavi {

// What a backend keeps behind an image: its own pixels or a recorded tag.
class ImageData {
public:
    virtual ~ImageData() = default;
    virtual Size pixelSize() const = 0;
};

// An immutable, cheaply copied image handle. A default-made image has no representation.
class Image {
public:
    Image() = default;
    explicit Image(std::shared_ptr<const ImageData> data) : data_(std::move(data)) {}

    bool isEmpty() const { return data_ == nullptr; }
    const ImageData* data() const { return data_.get(); }
    template <class T> const T* as() const { return dynamic_cast<const T*>(data_.get()); }
    friend bool operator==(const Image& a, const Image& b) { return a.data_ == b.data_; }

private:
    std::shared_ptr<const ImageData> data_;
};

}  // namespace tavi
