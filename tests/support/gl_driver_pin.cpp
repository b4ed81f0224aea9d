/*
 * Finds every loaded shared object whose path contains "_dri.so" and opens it again with
 * RTLD_NODELETE, so later unloading leaves it mapped.
 */
#include "support/gl_driver_pin.hpp"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

void pin_loaded_gl_drivers() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos) {
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            }
            // Returning zero lets dl_iterate_phdr go on through every loaded object.
            return 0;
        },
        &drivers);
    // Already loaded: this only marks each driver as never to be unloaded.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
