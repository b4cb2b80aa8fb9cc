#pragma once

// Registers the channel folder's records for queued signals (the drawing operations).
// Run once on the UI thread at start-up, with the other folders' registrations.
void RegisterChannelMetaTypes();
