/*
 * Turns the document's choices into what the window shows and what the search sends.
 * ApplyDocumentChoices reads the choices from the extras and the view's current sort and location
 * entries. It then hides the entries the document maps to nothing, the credit sort entry and the
 * credit lists when seller credit is off, and the keyword button when there is no keyword route.
 * SortValue and AreaValue map an entry's index to the document's value, or to the built-in one
 * when the document does not map that list.
 */
#include "controller/WindowChoices.h"

#include "controller/SearchConstants.h"

#include <cstddef>
#include <vector>

namespace velmora {

WindowChoices::WindowChoices(MainWindowView &view, const std::string &affiliateNick)
    : m_view(view)
    , m_affiliateNick(affiliateNick)
{}

void WindowChoices::ApplyDocumentChoices()
{
    m_choices = ReadDocumentChoices(m_extras,
                                    m_view.ListEntries(ChoiceList::Sort),
                                    m_view.ListEntries(ChoiceList::Location));
    // A 2010 document changes nothing of the window.
    ShowMappedEntries(
            ChoiceList::Sort, m_choices.sortValues, m_choices.sellerCredit ? -1 : kCreditSortIndex);
    ShowMappedEntries(ChoiceList::Location, m_choices.locationValues, -1);
    if (!m_choices.sellerCredit) {
        m_view.SetCreditListsShown(false);
    }
    if (m_choices.keywordRoute == KeywordRoute::None) {
        m_view.SetKeywordButtonShown(false);
    }
}

void WindowChoices::ShowMappedEntries(ChoiceList list,
                                      const std::optional<ListValues> &values,
                                      int hidden)
{
    // With no mapping and nothing to hide, every entry stays as it is.
    if (!values && hidden < 0) {
        return;
    }
    const std::size_t count = values ? values->size() : m_view.ListEntries(list).size();
    std::vector<bool> shown(count, true);
    for (std::size_t i = 0; i < count; ++i) {
        // Example: values {a, none, c} with hidden 2 give shown {true, false, false}.
        shown[i] = (!values || (*values)[i].has_value()) && static_cast<int>(i) != hidden;
    }
    m_view.ShowListEntries(list, shown);
}

const std::string &WindowChoices::AffiliateId() const
{
    return m_choices.adzone.empty() ? m_affiliateNick : m_choices.adzone;
}

std::string WindowChoices::SortValue(const SearchCriteria &criteria) const
{
    if (!m_choices.sellerCredit && criteria.sortIndex == kCreditSortIndex) {
        return {};
    }
    if (m_choices.sortValues) {
        const auto at = static_cast<std::size_t>(criteria.sortIndex);
        // An index past the mapped values (a negative one included), or an entry mapped to
        // nothing, sends an empty value.
        return at < m_choices.sortValues->size() ? (*m_choices.sortValues)[at].value_or("")
                                                 : std::string();
    }
    return std::string(SortKeyAt(criteria.sortIndex));
}

std::string WindowChoices::AreaValue(const SearchCriteria &criteria) const
{
    if (m_choices.locationValues) {
        const auto at = static_cast<std::size_t>(criteria.locationIndex);
        return at < m_choices.locationValues->size() ? (*m_choices.locationValues)[at].value_or("")
                                                     : std::string();
    }
    return AreaFor(criteria.locationIndex, criteria.locationText);
}

} // namespace velmora
