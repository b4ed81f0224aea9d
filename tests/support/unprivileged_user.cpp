/*
 * Drops supplementary groups, then the group, then the user, in a forked child, so the test
 * process stays root. setgid must come before setuid, which removes the right to change groups.
 */
#include "support/unprivileged_user.hpp"

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/forked_child.hpp"

std::string as_unprivileged_user(const std::function<std::string()>& body) {
    return in_forked_child([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(UNPRIVILEGED_GID) != 0 ||
            ::setuid(UNPRIVILEGED_UID) != 0) {
            return std::string("child: cannot drop root: ") + std::strerror(errno);
        }
        return body();
    });
}
