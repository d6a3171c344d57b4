// Calendar fields of a moment, thread-safe. The backend supplies them from
// the C library's reentrant forms.
#pragma once

#include <ctime>

namespace calventa {

std::tm utcCalendar(std::time_t t);
std::tm localCalendar(std::time_t t);

}  // namespace calventa
