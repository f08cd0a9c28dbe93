#pragma once

#include <stdexcept>

namespace velmora {

// Raised for a text that is not well-formed XML (or not a JSON answer, where one is read), for a
// load that was stopped and for the failing node operations of XmlDocument. A header of its own,
// so that the readers that raise it need not know the document they fill.
class XmlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace velmora
