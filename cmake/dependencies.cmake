find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)

pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
set(TREADGRID_CORE_LIBS nlohmann_json::nlohmann_json PkgConfig::LIBUSB)

if(UNIX AND NOT APPLE)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst xkbcommon)
  pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
  list(APPEND TREADGRID_CORE_LIBS PkgConfig::X11 PkgConfig::SYSTEMD)
endif()
if(APPLE)
  enable_language(OBJCXX)
  # Posting key events and the accessibility check (ApplicationServices, with CoreFoundation's
  # CFRelease); the appearance setting and its change notice (Foundation).
  list(APPEND TREADGRID_CORE_LIBS "-framework ApplicationServices" "-framework CoreFoundation"
       "-framework Foundation")
endif()
if(WIN32)
  # SendInput and ShellExecuteW; the serial port list with its USB ids.
  list(APPEND TREADGRID_CORE_LIBS user32 shell32 setupapi)
endif()

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(FONTS REQUIRED IMPORTED_TARGET fontconfig freetype2)
find_package(OpenGL REQUIRED)

# Debian's imgui.pc leaves out the backends' folder; the backends themselves are in libimgui.a.
add_library(treadgrid_imgui INTERFACE)
target_link_libraries(treadgrid_imgui INTERFACE PkgConfig::IMGUI)
target_include_directories(treadgrid_imgui SYSTEM INTERFACE ${IMGUI_INCLUDEDIR}/backends)
set(TREADGRID_UI_LIBS treadgrid_imgui PkgConfig::SDL2 PkgConfig::FONTS OpenGL::GL ${CMAKE_DL_LIBS})
