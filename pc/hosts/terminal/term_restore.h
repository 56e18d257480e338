// Raw mode for the terminal host, and its restoring on every way out of the program: a
// normal end, exit(), std::terminate, and the signals that end or stop a process.
#pragma once

namespace pc {

// Puts the terminal of `in` in raw mode, switches `out` to the alternate screen and installs
// the handlers that restore both. Also installs the SIGWINCH handler: each resize (and each
// return from a stop) writes one byte to the returned pipe's read end, which the host polls.
// Returns -1 when the pipe cannot be made.
int enterTerminal(int in, int out);
// Restores the terminal (safe to call again, and from a signal handler) and removes the
// handlers.
void leaveTerminal();

}  // namespace pc
