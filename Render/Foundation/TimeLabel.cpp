/*
 * Reads the system clock once, so the seconds and the milliseconds of the label belong to the same
 * instant, then joins the formatted local date to a three-digit, zero-padded fraction.
 */
#include "Render/Foundation/TimeLabel.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace Tolvane::Core {

std::string GetTimeLabel() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long millis =
        static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    // strftime returns 0 when the text does not fit, and date then has no defined content.
    if (std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local) == 0) return std::string();
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03ld", date, millis < 0 ? millis + 1000 : millis);
    return out;
}

}  // namespace Tolvane::Core
