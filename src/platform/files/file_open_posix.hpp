#pragma once
// The open(2) that write_file goes through. Tests put one in its place that fails as a full disk
// or a failing device does, which no test can arrange for real.

#include <sys/types.h>

using OpenFunction = int (*)(const char* path, int flags, mode_t mode);

extern OpenFunction open_for_writing;
