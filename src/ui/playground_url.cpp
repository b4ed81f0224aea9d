/*
 * Holds the playground address, built once on first call from TREADGRID_PLAYGROUND_URL.
 */
#include "ui/playground_url.hpp"

const std::string& playground_url() {
    static const std::string url = TREADGRID_PLAYGROUND_URL;
    return url;
}
