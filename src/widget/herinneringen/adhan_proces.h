#pragma once
// The adhan's programs (the player, its notification): started with fork and
// execve, without a shell, the arguments one by one, in the user's own
// environment (kind_omgeving), with every signal unblocked; ended and reaped.
//
// A player asked to end with the program (PR_SET_PDEATHSIG) must be forked by
// a thread that lives as long as the program: the kernel sends that signal
// when the thread that forked ends, not when the process does. So every
// program here is forked by one thread made for it ("tervalo-start"), which
// is never ended: it goes with the program, even a killed one, and with it
// the player. Any thread may call these; any thread may reap the children.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tervalo {

// Starts `pad` with `argumenten`; its standard input and error on the null
// device, its standard output on `uit` (-1: the null device). With
// `met_programma_einde` it is ended (SIGTERM) when this program ends, however
// it ends. The process id, or -1 when it could not be started.
pid_t start_adhan_programma(const std::string& pad, const std::vector<std::string>& argumenten, int uit,
                            bool met_programma_einde);

// Waits for `pid` for at most `ms`; true once it is reaped.
bool reap_binnen(pid_t pid, int ms);

// Ends `pid` (SIGTERM, after two seconds SIGKILL) and reaps it.
void beeindig(pid_t pid);

}  // namespace tervalo
