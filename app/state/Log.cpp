/*
 * Defines the logging categories under the names "Settings" and "App".
 */
#include "app/state/Log.h"

namespace tavelle {

Q_LOGGING_CATEGORY(settingsLog, "Settings")
Q_LOGGING_CATEGORY(appLog, "App")

} // namespace tavelle
