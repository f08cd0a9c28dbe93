/*
 * Sums the memory of a process and all of its descendants from /proc. Parents maps every numeric
 * /proc entry to the parent named in its stat line. Tree grows a set out from the root until a
 * pass over that map adds nothing. SampleProcessTree then adds up each member's VmRSS and Pss
 * lines. A process that ends midway, or a field that cannot be read, adds zero.
 */
#include "bench/ProcessTreeSample.h"

#include <dirent.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace velmora {

namespace {

// Parent of every process now running.
std::map<pid_t, pid_t> Parents()
{
    std::map<pid_t, pid_t> parents;
    DIR *proc = ::opendir("/proc");
    if (!proc) {
        return parents;
    }
    while (const dirent *entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name may hold blanks and parentheses: the fields follow the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        // Adding 2 skips the ')' and the blank after it. The state letter is read first, then the
        // parent's pid.
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        parents[static_cast<pid_t>(std::stol(name))] = parent;
    }
    ::closedir(proc);
    return parents;
}

std::set<pid_t> Tree(pid_t root)
{
    const std::map<pid_t, pid_t> parents = Parents();
    std::set<pid_t> tree{root};
    bool grew = true;
    // One pass is not enough, because the map is visited in pid order. A child whose pid is lower
    // than its parent's is reached before that parent has joined the tree, so it is added only on
    // a later pass.
    while (grew) {
        grew = false;
        for (const auto &[pid, parent] : parents) {
            if (tree.count(parent) && !tree.count(pid)) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    return tree;
}

long FieldKib(const std::string &path, const std::string &field)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // rfind from position 0 is a prefix test. stol skips the blanks after the field name and
        // stops at " kB".
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(field.size()));
        }
    }
    return 0;
}

} // namespace

ProcessTreeSample SampleProcessTree(pid_t root)
{
    ProcessTreeSample sample;
    sample.processes = Tree(root);
    for (const pid_t pid : sample.processes) {
        const std::string base = "/proc/" + std::to_string(pid);
        sample.rssKib += FieldKib(base + "/status", "VmRSS:");
        sample.pssKib += FieldKib(base + "/smaps_rollup", "Pss:");
    }
    return sample;
}

} // namespace velmora
