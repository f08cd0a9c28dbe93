#pragma once

namespace velmora {

// A client's four records, as its caller keeps them between calls and as the configuration reader
// fills them from the client's section, and what the section's extra group says beyond them.
template <class Traits>
struct Records
{
    using TraitsType = Traits;

    typename Traits::Conditions conditions;
    typename Traits::Info info;
    typename Traits::Name name;
    typename Traits::XML xml;
    typename Traits::Extra extra;
};

} // namespace velmora
