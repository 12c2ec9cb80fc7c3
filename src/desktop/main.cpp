#include <cstdio>
#include <memory>

#include "app/AppDelegate.h"
#include "desktop/DesktopPlatform.h"

// The platform (and with it the application object) and the controller live for the whole run.
int main(int argc, char** argv) {
    try {
        tavi::DesktopPlatform platform(argc, argv);
        auto delegate = std::make_shared<tavi::AppDelegate>();
        return platform.run([&delegate] { delegate->applicationDidFinishLaunching(); });
    } catch (const tavi::SessionUnavailable& error) {
        std::fprintf(stderr, "tavi: %s\n", error.what());
        return 1;
    }
}
