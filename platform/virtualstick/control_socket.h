#pragma once
// The control socket of whole-program runs: a Unix stream socket that takes one text command per
// line and answers each with one line ("ok ..." or "error ..."). Commands are listed in README.md.

#include <string>

namespace vstick {

// Runs one command line against the stick; returns the answer line without its newline.
std::string runControlCommand(const std::string &line);

// Listens at path on a thread of its own for the life of the process; problems go to stderr.
void startControlSocket(const std::string &path);

}  // namespace vstick
