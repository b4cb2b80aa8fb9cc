#pragma once

#include <string>

// Process-wide host and key maps: the deployment's base URLs and application keys,
// looked up by name. Start-up writes them on the UI thread before any other thread
// exists; afterwards they are only read, so they carry no lock.

void SetHostConfig(std::string name, std::string value);
std::string GetHostConfig(std::string name);

void SetKeyConfig(std::string name, std::string value);
std::string GetKeyConfig(std::string name);
