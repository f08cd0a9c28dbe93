/*
 * Checks a load's stop request and work limit, raising XmlError on either.
 */
#include "clients/LoadWatch.h"

#include "clients/XmlError.h"

#include <utility>

namespace velmora {

LoadWatch::LoadWatch(std::stop_token stop, std::size_t limit)
    : m_stop(std::move(stop))
    , m_limit(limit)
{}

void LoadWatch::Consult()
{
    // Set before the checks, saturating at kNoLimit where adding kConsultEvery would wrap.
    m_nextConsult = m_done + kConsultEvery < m_done ? kNoLimit : m_done + kConsultEvery;
    if (m_stop.stop_requested()) {
        throw XmlError("the load was stopped");
    }
    if (m_done > m_limit) {
        throw XmlError("the load took more work than allowed");
    }
}

} // namespace velmora
