#pragma once

#include <memory>
#include <string>

#include "platform/Drawing.h"

namespace tavi {

// An image that is only a name and a size, so tests can tell images apart.
class SimImage : public ImageData {
public:
    SimImage(std::string name, Size pixels) : tag(std::move(name)), size(pixels) {}
    Size pixelSize() const override { return size; }

    static Image make(std::string tag, Size size = {88, 88}) {
        return Image(std::make_shared<SimImage>(std::move(tag), size));
    }
    static std::string tagOf(const Image& image) {
        auto* sim = image.as<SimImage>();
        return sim ? sim->tag : std::string();
    }

    std::string tag;
    Size size;
};

}  // namespace tavi
