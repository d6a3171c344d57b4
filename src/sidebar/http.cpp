/*
 * Builds the text pieces of HTTP requests and errors: status phrases, form-encoded queries and
 * joined addresses. The functions do no network work and keep no state between calls apart from a
 * constant table. A query from encodeQuery can go straight into joinURL, which adds it without
 * further escaping.
 */
#include "sidebar/http.h"

#include <algorithm>
#include <mutex>

#include "common/strings.h"

namespace calventa::sidebar {

std::string statusLine(long code) {
  static const std::pair<long, const char*> kReasons[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Content"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  // The number comes first, so a code that is not in the table still gives a usable text: 404
  // becomes "404 Not Found", 299 just "299".
  std::string out = std::to_string(code);
  for (const auto& [c, reason] : kReasons) {
    if (c == code) {
      out += ' ';
      out += reason;
      break;
    }
  }
  return out;
}

std::string encodeQuery(std::vector<std::pair<std::string, std::string>> values) {
  // Taken by value, so the caller's list keeps its order. The stable sort leaves repeated keys in
  // the order they were given and makes the output the same for the same set of distinct keys.
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto escape = [](const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char would index outside the hex digits. UTF-8 is
    // escaped byte by byte, so "ã" (C3 A3) becomes "%C3%A3" and "São Paulo" becomes
    // "S%C3%A3o+Paulo".
    for (unsigned char c : s) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  };
  std::string out;
  for (const auto& [k, v] : values) {
    // Testing out is enough to find the first pair, since even an empty key with an empty value
    // has written "=" by then.
    if (!out.empty()) out += '&';
    out += escape(k);
    out += '=';
    out += escape(v);
  }
  return out;
}

std::string joinURL(const std::string& base, const std::string& path, const std::string& query) {
  std::string out = base;
  while (!out.empty() && out.back() == '/') out.pop_back();
  // The path goes in as it is and must bring its own leading "/": a base ending in "//" with
  // "/feed/" yields one slash between them.
  out += path;
  if (!query.empty()) {
    out += '?';
    out += query;
  }
  return out;
}

}  // namespace calventa::sidebar
