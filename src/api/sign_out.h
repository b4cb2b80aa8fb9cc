#pragma once

// Tells the service that the signed-in teacher leaves this client: one signed POST
// with an empty form body; the reply is ignored. Returns at once.
void PostTeacherLogout();
