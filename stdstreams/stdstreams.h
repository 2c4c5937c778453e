// The standard streams of a program, one of the bottom libraries beside the file
// writer: it includes nothing of the other layers (stdstreams.cpp; the reopening in
// stdstreams_posix.cpp or stdstreams_win32.cpp).
#pragma once

namespace stdstreams {

// Opens each closed standard stream (input, output, error) onto the null device,
// so that no file the program opens later takes its place and receives its
// output. Called first thing in main.
void openClosedOntoNull();

// The program's exit status once standard output is flushed. When output could
// not all be written, one line naming the error goes to standard error
// ("PROGRAM: write error: TEXT") and a status of 0 becomes 1; another status is
// kept. A pipe whose reader has gone is no error here (that ends the run as it
// always did).
int finishOutput(const char* program, int status);

}  // namespace stdstreams
