/*
 * Hands the command line to RunApplication, whose result becomes the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
