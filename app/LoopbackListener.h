#pragma once

#include <sys/types.h>

namespace velmora {

// Whether the process holds a socket that listens on 127.0.0.1 and the port: the proof that a
// plain-http server of the program's own serves there, and nothing else that listens on this
// machine.
bool ListensOnLoopback(pid_t pid, int port);

} // namespace velmora
