// The hash and encoding of icon bytes. The backend supplies them from the
// system's own crypto library.
#pragma once

#include <string>
#include <string_view>

namespace calventa::desktop {

// SHA-256 of bytes in lower-case hex; empty when the library fails.
std::string sha256Hex(std::string_view bytes);
// Standard Base64 with padding, no line breaks.
std::string base64(std::string_view bytes);

}  // namespace calventa::desktop
