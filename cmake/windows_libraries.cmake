# What the Windows build takes instead of the Linux libraries that Debian
# does not build for mingw: the system's own WinHTTP, XmlLite, bcrypt and
# crypt32. nlohmann-json is header-only; Debian's package would add
# /usr/include, whose glibc headers break the cross build, so an include
# folder holding just a link to it stands in.
set(_json_include ${CMAKE_BINARY_DIR}/json-include)
if(NOT EXISTS ${_json_include}/nlohmann)
  file(MAKE_DIRECTORY ${_json_include})
  file(CREATE_LINK /usr/include/nlohmann ${_json_include}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${_json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# Windows 10 APIs; UTF-16 wide calls everywhere.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

set(SEAM_COMMON windows/file_io_windows.cpp windows/file_lock_windows.cpp windows/file_times_windows.cpp
    windows/user_folders_windows.cpp windows/thread_name_windows.cpp windows/civil_time_windows.cpp)
set(SEAM_DESKTOP windows/fs_info_windows.cpp windows/digest_bcrypt.cpp windows/unicode_case_windows.cpp
    windows/path_root_windows.cpp)
set(SEAM_SIDEBAR windows/http_winhttp.cpp windows/http_urls.cpp windows/feed_xmllite.cpp)
set(LIBS_DESKTOP bcrypt crypt32)
set(LIBS_SIDEBAR winhttp shlwapi)
