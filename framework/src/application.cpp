// The application object and the executable's own file.
#include "framework/application.h"

#include <unistd.h>

#include <climits>

namespace framework {

namespace {
Ref<Application> &registeredApp() {
    static Ref<Application> app;
    return app;
}
}  // namespace

Ref<FolderItem> Application::ExecutableFile() const {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof path))
        return nullptr;
    return make<FolderItem>(std::string(path, static_cast<size_t>(n)));
}

void RuntimeRegisterAppObject(Ref<Application> app) { registeredApp() = std::move(app); }

Ref<Application> App() { return registeredApp(); }

}  // namespace framework
