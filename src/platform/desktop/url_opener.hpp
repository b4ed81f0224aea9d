#pragma once
// Opens an address in the desktop's default web browser. It starts the browser and returns at
// once, never waiting for it, so a caller may hold its locks meanwhile.

#include <string>

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // False when the browser could not be started.
    virtual bool open(const std::string& url) = 0;
};

// The desktop's own way: xdg-open on Linux, open on macOS, the shell on Windows.
UrlOpener& default_url_opener();
