#pragma once

#include <string>

// Modules and the process.
//
// A module handle is the load address of a loaded executable or shared library (the
// program itself included); nullptr stands for the program.
using ModuleHandle = const void*;

// The module that holds this code (the program, since the library links statically).
ModuleHandle GetCurrentModuleHandle();
// The module whose mapped image contains the address; nullptr when none does.
ModuleHandle GetModuleHandleFromAddress(const void* address);
bool IsAddressInCurrentModule(const void* address);
// nullptr counts as valid; otherwise the handle must be a module's load address.
bool IsModuleHandleValid(ModuleHandle module);
// The full path of a module's file; "" for an address that is no module's handle.
std::string GetModuleFilePath(ModuleHandle module);

// The host name.
std::wstring GetComputerNameString();
// Hands freed heap memory back to the system.
bool TrimProcessWorkingSet();
// Data of a compiled-in Qt resource ":/<type>/<name>"; the data stays valid for the
// life of the process. False when it is missing or empty.
bool LoadResourceData(const wchar_t* name, const wchar_t* type, const void** data, int* size,
                      ModuleHandle module = nullptr);
// A named lock held until the process ends: true for the first caller on this machine
// and user, false afterwards (also within the same process) and on failure. The lock
// file lives in a folder only this user can write to: the runtime folder
// (XDG_RUNTIME_DIR) when it is private, else the per-user data folder.
bool CreateSingletonMutex(const wchar_t* name);
