// Path helpers of the inventory. Paths use "/" separators; "\" is an
// ordinary file-name character. What makes a path absolute is the system's
// (pathRootLength, supplied by the backend: "/" on POSIX, "C:/" or
// "//server/share/" on Windows).
#pragma once

#include <string>
#include <string_view>

namespace calventa::desktop {

// The final extension of a name or path, with its dot, letters as they stand
// ("" when the last element has no dot).
std::string rawExtension(std::string_view nameOrPath);
// The lower-cased final extension.
std::string extensionOf(std::string_view nameOrPath);
std::string baseName(std::string_view path);
// The length of the root a path starts with; 0 for a relative path.
size_t pathRootLength(std::string_view path);
// The folder part of a path ("" for a bare name).
std::string dirName(std::string_view path);
std::string joinPath(std::string_view dir, std::string_view name);
// Lexical clean: repeated separators collapsed, "." and ".." resolved.
std::string cleanPath(std::string_view path);
// The number of components of the cleaned path ("." and "/" have none).
int pathDepth(std::string_view path);
// "file://" and the percent-encoded path.
std::string fileURI(std::string_view path);

}  // namespace calventa::desktop
