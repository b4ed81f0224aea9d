#pragma once
// Runs a piece of a test as an ordinary user. The tests run as root, and root passes every
// permission check and every exclusive open; what a user meets needs a process without root.

#include <sys/types.h>

#include <functional>
#include <string>

// The account the body runs as: "nobody" on Debian.
inline constexpr uid_t UNPRIVILEGED_UID = 65534;
inline constexpr gid_t UNPRIVILEGED_GID = 65534;

// Runs body in a forked child that has dropped to UNPRIVILEGED_UID and UNPRIVILEGED_GID with no
// supplementary groups, and returns the text the body returned. A child that could not drop its
// rights or did not end normally gives a text that starts with "child: ".
std::string as_unprivileged_user(const std::function<std::string()>& body);
