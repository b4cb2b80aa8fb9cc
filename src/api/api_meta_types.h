#pragma once

// Registers the records of the API client that travel in queued Qt signals
// ("ApiResult"). Start-up calls it once, before any request.
void RegisterApiMetaTypes();
