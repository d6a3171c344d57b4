// The lower case of one Unicode code point, from the system's own tables.
// The backend supplies it.
#pragma once

namespace calventa::desktop {

// cp itself when it has no lower case or the system has no tables.
char32_t lowerCodePoint(char32_t cp);

}  // namespace calventa::desktop
