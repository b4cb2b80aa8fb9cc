// The lesson command store's reach beyond its folder, as start-up installs it: the signed-in
// teacher, analytics, storage uploads, downloads into the lesson folder, and manuals made of
// uploaded lists through the manual library (whose import uploads through the same path).
#pragma once

void InstallCommandStoreServices();
