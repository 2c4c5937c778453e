// Windows lines of the version command, the all-in-one adapter log and the
// summary: driver name and version, operating system, processor, memory.
#pragma once
#include <cstddef>

class Controller;

enum { SUMMARY_LINE_SIZE = 200 };

// Driver command 0xF0010100 through the controller; the command's status.
int printDriverVersion(Controller* ctrl);
void printOperatingSystem();
void printProcessor();
void printPhysicalMemory();
// The summary's operating-system line into its 200-byte field.
void formatOperatingSystem(char* field);
