// Loading grs-convert's GDAL module from beside the program itself, where
// the build and the installation both put it.
#include "convert/gdal_module.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

static const char moduleName[] = "grs-convert-gdal.so";

const GdalModule* gdalModule(std::string* error)
{
    static const GdalModule* loaded = nullptr;
    if (loaded != nullptr)
        return loaded;
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *error = std::string("cannot find grs-convert itself: ") + std::strerror(errno);
        return nullptr;
    }
    self[length] = '\0';
    std::string path(self);
    path.erase(path.rfind('/') + 1);
    path += moduleName;
    // Bound at once, so that a missing library shows here and not midway.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* why = module == nullptr ? dlerror() : nullptr;
    using Entry = const GdalModule* (*)();
    Entry entry = module != nullptr ? reinterpret_cast<Entry>(dlsym(module, "grsConvertGdalModule")) : nullptr;
    if (entry == nullptr) {
        if (why == nullptr)
            why = dlerror();
        *error = "cannot load the map module (maps, CAD files and export need it): "
                 + std::string(why != nullptr ? why : path.c_str());
        return nullptr;
    }
    loaded = entry();
    return loaded;
}
