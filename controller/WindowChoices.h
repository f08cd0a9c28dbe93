#pragma once

#include "controller/DocumentChoices.h"
#include "controller/MainWindowView.h"
#include "controller/SearchCriteria.h"

#include <optional>
#include <string>

namespace velmora {

// What the configuration document decides for the window beyond its records: what it leaves out
// of the window, the affiliate id it sends, and the values the search sends for the sort and
// location entries. The start-up fetch fills the extras on the worker; the main thread reads them
// once that fetch has ended.
class WindowChoices
{
public:
    WindowChoices(MainWindowView &view, const std::string &affiliateNick);

    // Worker thread, during the start-up fetch.
    DocumentExtras &Extras() { return m_extras; }

    // Main thread, once the start-up fetch has ended: reads the choices and hides what the
    // document leaves out of the window.
    void ApplyDocumentChoices();

    const DocumentChoices &Choices() const { return m_choices; }

    // The affiliate id sent with the item search and the link methods: the document's adzone,
    // or the build's nick.
    const std::string &AffiliateId() const;
    // Worker thread: the criteria's values as the gateway wants them.
    std::string SortValue(const SearchCriteria &criteria) const;
    std::string AreaValue(const SearchCriteria &criteria) const;

private:
    void ShowMappedEntries(ChoiceList list, const std::optional<ListValues> &values, int hidden);

    MainWindowView &m_view;
    const std::string &m_affiliateNick;
    DocumentExtras m_extras;
    DocumentChoices m_choices;
};

} // namespace velmora
