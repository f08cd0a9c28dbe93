#pragma once

#include <cstddef>
#include <limits>
#include <stop_token>

namespace velmora {

// Watches a document load, which may take a while for a large text. The steps of the load report
// the work they do (a byte looked at, a node visited: one unit each) and, every kConsultEvery
// units, the watch asks whether a stop was requested or the limit passed; either ends the load
// with XmlError. The count tells a load whose work grows with the text from one that goes over
// the same text again and again, whatever the machine's speed.
class LoadWatch
{
public:
    static constexpr std::size_t kConsultEvery = std::size_t{32} * 1024;
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    LoadWatch() = default;
    explicit LoadWatch(std::stop_token stop, std::size_t limit = kNoLimit);

    void Advance(std::size_t units)
    {
        m_done += units;
        if (m_done >= m_nextConsult) {
            Consult();
        }
    }

    // Raises XmlError when a stop was requested or the work passed the limit.
    void Consult();

    // The units reported so far.
    std::size_t Done() const { return m_done; }

private:
    std::stop_token m_stop;
    std::size_t m_limit = kNoLimit;
    std::size_t m_done = 0;
    std::size_t m_nextConsult = kConsultEvery;
};

} // namespace velmora
