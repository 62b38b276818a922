#pragma once

namespace tavelle {

// Sends Qt's log messages to the systemd journal, identifier "tavelle", with the category in
// TAVELLE_CATEGORY and the level as priority; to standard error when there is no journal.
void installJournalMessageHandler();

} // namespace tavelle
