#include "sandbox/Dialect.h"

namespace velmora {

// Maps each dialect to its command-line name; DialectNamed tries both and yields nullopt for any
// other text, including other letter case.
std::string_view DialectName(Dialect dialect)
{
    return dialect == Dialect::Today ? "today" : "2010";
}

std::optional<Dialect> DialectNamed(std::string_view name)
{
    for (const Dialect dialect : {Dialect::Of2010, Dialect::Today}) {
        if (name == DialectName(dialect)) {
            return dialect;
        }
    }
    return std::nullopt;
}

} // namespace velmora
