# The WebView2 SDK as scripts/build-windows restored it from NuGet into the
# build folder: its headers, the x64 loader DLL beside every program that
# hosts the page, and its licence for the package.
# The version pinned in cmake/webview2/webview2-sdk.csproj.
file(READ ${CMAKE_SOURCE_DIR}/cmake/webview2/webview2-sdk.csproj _csproj)
string(REGEX MATCH "Include=\"Microsoft.Web.WebView2\" Version=\"([^\"]+)\"" _ "${_csproj}")
set(WEBVIEW2_SDK_VERSION ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/webview2/webview2-sdk.csproj)
set(WEBVIEW2_SDK_DIR ${CMAKE_BINARY_DIR}/webview2-sdk/packages/microsoft.web.webview2/${WEBVIEW2_SDK_VERSION})
if(NOT EXISTS ${WEBVIEW2_SDK_DIR}/build/native/include/WebView2.h)
  message(FATAL_ERROR "The WebView2 SDK is missing from ${WEBVIEW2_SDK_DIR}: build with scripts/build-windows, "
                      "which restores it with the NuGet client (dotnet restore)")
endif()
set(WEBVIEW2_LOADER_DLL ${WEBVIEW2_SDK_DIR}/runtimes/win-x64/native/WebView2Loader.dll)
set(WEBVIEW2_LICENSE ${WEBVIEW2_SDK_DIR}/LICENSE.txt)

# The header includes EventToken.h; mingw-w64 spells it eventtoken.h.
set(_shim ${CMAKE_BINARY_DIR}/webview2-include)
file(MAKE_DIRECTORY ${_shim})
file(WRITE ${_shim}/EventToken.h.new "#pragma once\n#include <eventtoken.h>\n")
file(COPY_FILE ${_shim}/EventToken.h.new ${_shim}/EventToken.h ONLY_IF_DIFFERENT)

add_library(webview2_sdk INTERFACE)
target_include_directories(webview2_sdk SYSTEM INTERFACE ${WEBVIEW2_SDK_DIR}/build/native/include ${_shim})

# The loader is found beside the program that loads it.
function(webview2_loader_beside target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEBVIEW2_LOADER_DLL} $<TARGET_FILE_DIR:${target}>)
endfunction()
