// The application object, the program's name and the executable's own file.
#include "framework/application.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace framework {

namespace {
Ref<Application> &registeredApp() {
    static Ref<Application> app;
    return app;
}

std::string &applicationName() {
    static std::string name;
    return name;
}
}  // namespace

void SetApplicationName(std::string name) {
    // The toolkit takes it too, before or after its application object exists.
    QCoreApplication::setApplicationName(QString::fromStdString(name));
    applicationName() = std::move(name);
}

std::string ApplicationName() {
    return applicationName().empty() ? std::string(program_invocation_short_name)
                                     : applicationName();
}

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
