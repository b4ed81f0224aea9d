# The Windows core and its test suites, cross-built with MinGW-w64 (cmake/mingw-w64.cmake) and
# run under Wine by scripts/test_windows.sh. No window layer (SDL, ImGui, OpenGL) and no libusb:
# the suites reach the receiver's presence through the sensor threads' collaborators.
set(TREADGRID_WARNINGS -Wall -Wextra -Wpedantic -Werror)
find_package(Threads REQUIRED)

# nlohmann/json is header-only: the host's copy, through a folder that holds nothing else, so
# no other host header can reach the cross compiler.
set(host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
file(CREATE_LINK /usr/include/nlohmann ${host_headers}/nlohmann SYMBOLIC)
add_library(treadgrid_windows_json INTERFACE)
target_include_directories(treadgrid_windows_json SYSTEM INTERFACE ${host_headers})

treadgrid_platform_sources(windows_core_sources ${TREADGRID_CORE_SOURCES})
# libusb's presence check is replaced by one that ends the program if a suite ever reaches it.
list(REMOVE_ITEM windows_core_sources ${PROJECT_SOURCE_DIR}/src/platform/serial/usb_devices.cpp)
add_library(treadgrid_core STATIC ${windows_core_sources}
  ${PROJECT_SOURCE_DIR}/tests/wine/usb_devices_left_out.cpp)
target_include_directories(treadgrid_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(treadgrid_core PRIVATE ${TREADGRID_WARNINGS})
target_link_libraries(treadgrid_core PUBLIC treadgrid_windows_json Threads::Threads
                      user32 shell32 setupapi)

# GoogleTest from Debian's sources, built with the same compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(windows_tests ${PROJECT_SOURCE_DIR}/tests)
add_library(treadgrid_test_support STATIC ${windows_tests}/support/pty_win32.cpp)
target_include_directories(treadgrid_test_support PUBLIC ${windows_tests} ${PROJECT_SOURCE_DIR}/src)
target_compile_options(treadgrid_test_support PRIVATE ${TREADGRID_WARNINGS})
target_link_libraries(treadgrid_test_support PUBLIC treadgrid_core gtest gmock)

# The areas whose code is not Linux's alone, each area's suites in one program as on Linux. A
# file of one system's code carries its suffix; the sensor threads' suite runs over Wine COM
# ports, which stand in for its pseudo-terminals.
foreach(area IN ITEMS treadgrid config i18n sensor_link)
  file(GLOB area_sources CONFIGURE_DEPENDS ${windows_tests}/${area}/*.cpp)
  list(FILTER area_sources EXCLUDE REGEX "_(posix|linux|x11|macos)_test\\.cpp$")
  add_executable(${area}_tests ${area_sources})
  target_compile_options(${area}_tests PRIVATE ${TREADGRID_WARNINGS})
  target_link_libraries(${area}_tests PRIVATE treadgrid_test_support gtest_main)
endforeach()
