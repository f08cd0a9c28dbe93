// velmora-check: the publisher's deployment checker, built with the program's deployment values.

#include "CompiledDeployment.h"
#include "checker/CheckProgram.h"

#include <iostream>
#include <string>
#include <vector>

namespace velmora {} // namespace velmora

using namespace velmora;

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunCheckProgram(
            args, CheckSettings{WithEnvironment(CompiledDeployment())}, std::cout, std::cerr);
}
