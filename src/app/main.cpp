#include <memory>

#include "app/AppDelegate.h"
#include "platform/qt/QtPlatform.h"

// The platform (and with it the application object) and the controller live for the whole run.
int main(int argc, char** argv) {
    tavi::QtPlatform platform(argc, argv);
    auto delegate = std::make_shared<tavi::AppDelegate>();
    return platform.run([&delegate] { delegate->applicationDidFinishLaunching(); });
}
