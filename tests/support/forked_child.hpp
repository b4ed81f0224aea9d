#pragma once
// Runs a piece of a test in a forked child, so what it changes about its process (its user, its
// limits, its signals) ends with it.

#include <functional>
#include <string>

// Returns the text the body returned in the child. A child that did not end normally gives a
// text that starts with "child: ", as does a body that returns one itself.
std::string in_forked_child(const std::function<std::string()>& body);
