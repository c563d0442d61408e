#include "rasterpictures.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

namespace sparkburn {

namespace {

// The folder of the running executable, as the system found it (links resolved).
std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || std::size_t(length) >= sizeof path)
        throw std::runtime_error("cannot find the folder of the running program");
    const std::string name(path, std::size_t(length));
    return name.substr(0, name.rfind('/'));
}

RasterPictures* OpenModule() {
    // SPARKBURN_PICTURES_MODULE: the module's file relative to the executable's folder, the same
    // in the build tree (one folder deep) and in the install
    const std::string name = ExecutableFolder() + "/" SPARKBURN_PICTURES_MODULE;
    void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error(std::string("cannot load ") + ::dlerror());
    const auto entry =
        reinterpret_cast<RasterPicturesEntry>(::dlsym(module, "SparkburnRasterPictures"));
    RasterPictures* pictures = entry ? entry(SPARKBURN_VERSION) : nullptr;
    if (!pictures) {
        ::dlclose(module);
        throw std::runtime_error(name + " is not the pictures module of sparkburn-cli " +
                                 SPARKBURN_VERSION);
    }
    return pictures;  // the module stays loaded until the process ends
}

}  // namespace

RasterPictures& LoadRasterPictures() {
    static RasterPictures* const pictures = OpenModule();  // tried again after a failure
    return *pictures;
}

}  // namespace sparkburn
