#pragma once

#include <QLoggingCategory>

namespace tavelle {

// Categories of Tavelle's log lines; the journal gets the category name as a field.
Q_DECLARE_LOGGING_CATEGORY(settingsLog)
Q_DECLARE_LOGGING_CATEGORY(appLog)

} // namespace tavelle
