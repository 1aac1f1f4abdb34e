#pragma once

#include <QString>

class RegularFile;

// Whether a shared library's file holds every byte its ELF headers point at: the program header table, each
// loadable segment's bytes and the section header table. The system's loader maps the segments, and a page
// past the end of the file kills the process with SIGBUS: a damaged install's library cut short is refused
// before that. Empty when the file holds them all, and for a file that is no ELF file of this machine's
// kind (the system's loader refuses those cleanly, with its own reason); otherwise the problem as a phrase
// to follow the file's name ("is cut short: ...", "could not be read: ...").
QString elfFileProblem(const RegularFile &file);
