#include "desktop/paths.h"

#include <algorithm>
#include <vector>

#include "desktop/text.h"

namespace calventa::desktop {

std::string rawExtension(std::string_view p) {
  for (size_t i = p.size(); i > 0; --i) {
    char c = p[i - 1];
    if (c == '/') break;
    if (c == '.') return std::string(p.substr(i - 1));
  }
  return std::string();
}

std::string extensionOf(std::string_view p) { return lowerUnicode(rawExtension(p)); }

std::string baseName(std::string_view path) {
  const size_t root = pathRootLength(path);
  while (path.size() > std::max<size_t>(root, 1) && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() <= root) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string dirName(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  const size_t root = pathRootLength(path);
  if (slash < root) return std::string(path.substr(0, root));
  return std::string(path.substr(0, slash));
}

std::string joinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const size_t rootLength = pathRootLength(path);
  const bool rooted = rootLength > 0;
  std::vector<std::string_view> parts;
  size_t i = rootLength;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out(path.substr(0, rootLength));
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

int pathDepth(std::string_view path) {
  std::string clean = cleanPath(path);
  if (clean == ".") return 0;
  int depth = 0;
  bool inPart = false;
  for (char c : std::string_view(clean).substr(pathRootLength(clean))) {
    if (c == '/') {
      inPart = false;
    } else if (!inPart) {
      inPart = true;
      ++depth;
    }
  }
  return depth;
}

std::string fileURI(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  out.reserve(out.size() + path.size() * 3);
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    switch (c) {
      case '-': case '_': case '.': case '~': case '$': case '&': case '+':
      case ',': case '/': case ':': case ';': case '=': case '@':
        keep = true;
        break;
      default:
        break;
    }
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace calventa::desktop
