/*
 * Reads up to three dotted numbers from the kernel release that uname() reports.
 */
#include "platform/system/OsVersion.hpp"

#include <sys/utsname.h>

namespace pf {

OsVersion OsVersion::current() {
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return fromRelease(QString::fromLocal8Bit(names.release));
}

OsVersion OsVersion::fromRelease(const QString& release) {
    int numbers[3] = {0, 0, 0};
    qsizetype at = 0;
    for (int& number : numbers) {
        const qsizetype start = at;
        long long value = 0;
        // Nine digits at most are taken, so the value fits an int.
        while (at < release.size() && release.at(at).isDigit() && at - start < 9)
            value = value * 10 + release.at(at++).digitValue();
        // A part without digits ends the reading: "6.x" gives 6, 0, 0.
        if (at == start)
            break;
        number = static_cast<int>(value);
        if (at >= release.size() || release.at(at) != QLatin1Char('.'))
            break;
        ++at;
    }
    return {numbers[0], numbers[1], numbers[2]};
}

} // namespace pf
