#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/AppDelegate.h"
#include "desktop/DesktopPlatform.h"

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

// The platform (and with it the application object) and the controller live for the whole run.
int main(int argc, char** argv) {
    // Without a display Qt would abort with a message about its plugins that points nowhere near
    // the cause (a console, an ssh login without forwarding).
    if (!isSet("WAYLAND_DISPLAY") && !isSet("DISPLAY")) {
        std::cerr << "tavi: no graphical session (neither WAYLAND_DISPLAY nor DISPLAY is set)\n";
        return 1;
    }
    try {
        tavi::DesktopPlatform platform(argc, argv);
        auto delegate = std::make_shared<tavi::AppDelegate>();
        return platform.run([&delegate] { delegate->applicationDidFinishLaunching(); });
    } catch (const tavi::SessionUnavailable& error) {
        std::cerr << "tavi: " << error.what() << '\n';
        return 1;
    }
}
