// Runs a command and samples the memory of its whole process tree (the command and every
// process below it, such as the browser engine's helper processes) every 20 ms from /proc.
// Prints the peaks of the summed resident set size and of the summed proportional set size.
//
//   velmora_tree_memory COMMAND [ARGUMENTS...]
//
// Output, one line, in KiB: peak_rss_kib=N peak_pss_kib=N samples=N processes=N exit=N

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        parents[static_cast<pid_t>(std::stol(name))] = parent;
    }
    ::closedir(proc);
    return parents;
}

std::vector<pid_t> Tree(pid_t root)
{
    const std::map<pid_t, pid_t> parents = Parents();
    std::set<pid_t> tree{root};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto &[pid, parent] : parents) {
            if (tree.count(parent) && !tree.count(pid)) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    return {tree.begin(), tree.end()};
}

long FieldKib(const std::string &path, const std::string &field)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(field.size()));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: velmora_tree_memory COMMAND [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        std::perror("velmora_tree_memory: exec");
        ::_exit(127);
    }
    long peakRss = 0;
    long peakPss = 0;
    long samples = 0;
    std::set<pid_t> seen;
    int status = 0;
    for (;;) {
        long rss = 0;
        long pss = 0;
        for (const pid_t pid : Tree(child)) {
            const std::string base = "/proc/" + std::to_string(pid);
            rss += FieldKib(base + "/status", "VmRSS:");
            pss += FieldKib(base + "/smaps_rollup", "Pss:");
            seen.insert(pid);
        }
        peakRss = std::max(peakRss, rss);
        peakPss = std::max(peakPss, pss);
        ++samples;
        if (::waitpid(child, &status, WNOHANG) == child) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("peak_rss_kib=%ld peak_pss_kib=%ld samples=%ld processes=%zu exit=%d\n",
                peakRss,
                peakPss,
                samples,
                seen.size(),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
