#pragma once

#include <algorithm>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One option of a program's command line: its name, how the usage names its value (empty for a
// switch, which takes none), its help text ("\n" continues it on an indented line) and what it
// sets in the program's settings. `apply` gets the option's name, for its messages, and its value
// (empty for a switch); it raises std::invalid_argument for a value it cannot take.
template <class Settings>
struct CommandOption
{
    std::string_view name;
    std::string_view argument;
    std::string_view help;
    std::function<void(Settings &, std::string_view name, std::string_view value)> apply;
};

// Reads the arguments (without the program name) into the settings by the table. An option takes
// its value as the next argument or after "="; "-h" stands for "--help". Raises
// std::invalid_argument naming the bad argument.
template <class Settings>
void ParseOptions(std::span<const CommandOption<Settings>> options,
                  const std::vector<std::string> &args,
                  Settings &settings)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::string_view value;
        const auto equals = name.find('=');
        const bool valueGiven = name.starts_with("--") && equals != std::string_view::npos;
        if (valueGiven) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (name == "-h") {
            name = "--help";
        }
        const auto option = std::ranges::find(options, name, &CommandOption<Settings>::name);
        if (option == options.end()) {
            throw std::invalid_argument("unknown option: " + std::string(name));
        }
        const bool takesValue = !option->argument.empty();
        if (valueGiven && !takesValue) {
            throw std::invalid_argument(std::string(name) + ": takes no value");
        }
        if (takesValue && !valueGiven) {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(std::string(name)
                                            + ": needs a value: " + std::string(option->argument));
            }
            value = args[++i];
        }
        option->apply(settings, name, value);
    }
}

// The column where the usage's help texts begin.
inline constexpr std::size_t kHelpColumn = 25;

// One option's entry in a usage text: "  NAME ARGUMENT", then its help from kHelpColumn on, each
// further line of the help indented as far.
std::string UsageEntry(std::string_view name, std::string_view argument, std::string_view help);

template <class Settings>
std::string UsageEntries(std::span<const CommandOption<Settings>> options)
{
    std::string entries;
    for (const auto &option : options) {
        entries += UsageEntry(option.name, option.argument, option.help);
    }
    return entries;
}

} // namespace velmora
