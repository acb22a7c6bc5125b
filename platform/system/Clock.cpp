/*
 * Answers now() from the installed source, or from Qt's local date and time when there is none.
 */
#include "platform/system/Clock.hpp"

#include <QDateTime>
#include <utility>

namespace pf {

namespace {

Clock::Source& source() {
    static Clock::Source installed;
    return installed;
}

LocalTime systemTime() {
    // Date and time come from one reading; two separate ones could straddle midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

} // namespace

LocalTime Clock::now() {
    return source() ? source()() : systemTime();
}

void Clock::setSource(Source replacement) {
    source() = std::move(replacement);
}

} // namespace pf
