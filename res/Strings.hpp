#pragma once

#include <QString>

namespace res {

/// The string resource with number `id`; the empty text when there is none.
QString string(int id);

} // namespace res
