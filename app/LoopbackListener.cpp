#include "app/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace velmora {

namespace {

// How the kernel shows a listening socket on 127.0.0.1 and the port in /proc/<pid>/net/tcp: the
// address as the 32-bit value it holds in network order, in hexadecimal, then the port.
std::string LoopbackEntry(int port)
{
    std::array<char, 16> entry{};
    std::snprintf(entry.data(),
                  entry.size(),
                  "%08X:%04X",
                  static_cast<unsigned>(htonl(INADDR_LOOPBACK)),
                  static_cast<unsigned>(port));
    return entry.data();
}

// The sockets listening on 127.0.0.1 and the port, as "socket:[<inode>]", as the network of the
// process sees them.
std::vector<std::string> ListeningSockets(const std::filesystem::path &process, int port)
{
    std::vector<std::string> listening;
    std::ifstream table(process / "net" / "tcp");
    const std::string entry = LoopbackEntry(port);
    constexpr const char *kListen = "0A";
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid
                >> timeout >> inode;
        if (fields && local == entry && state == kListen) {
            listening.push_back("socket:[" + inode + "]");
        }
    }
    return listening;
}

} // namespace

bool ListensOnLoopback(pid_t pid, int port)
{
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    const std::vector<std::string> listening = ListeningSockets(process, port);
    if (listening.empty()) {
        return false;
    }
    // One of them must be among the process's own descriptors.
    std::error_code error;
    for (std::filesystem::directory_iterator descriptor(process / "fd", error);
         !error && descriptor != std::filesystem::directory_iterator();
         descriptor.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(*descriptor, unreadable);
        if (!unreadable
            && std::find(listening.begin(), listening.end(), target) != listening.end()) {
            return true;
        }
    }
    return false;
}

} // namespace velmora
