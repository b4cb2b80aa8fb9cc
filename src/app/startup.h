#pragma once
#include <functional>

// The program: runs the start-up steps in their fixed order on the UI thread, then the
// event loop until the orderly exit quits it. Returns 0.
int RunApplication(int argc, char** argv);

// Called with each step's name as it begins ("exec" last, just before the event loop),
// for tests that check the order and act once the program stands.
void SetStartupStepObserver(std::function<void(const char* step)> observer);

// The first window: the crash report dialog after a crash relaunch, else the start
// window.
void ShowFirstWindow();

// Registers the shell's compiled-in artwork (":/main/..."). Idempotent.
void InitAppResources();
