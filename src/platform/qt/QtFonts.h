#pragma once

#include <QFont>
#include <string>

#include "platform/Drawing.h"

class QPaintDevice;

namespace tavi::QtFonts {

// Whether fontconfig knows a face with exactly this PostScript name.
bool hasPostScriptName(const std::string& postScriptName);

// The Qt font for `font`, sized so that its size in points is that many of the device's
// logical units (as on a display where a font point is a view point). A named face that is not
// installed falls back to the system font.
QFont qfont(const Font& font, const QPaintDevice& device);

}  // namespace tavi::QtFonts
