#pragma once
// The address of the online playground page, fixed when the program is built.

#include <string>

const std::string& playground_url();
