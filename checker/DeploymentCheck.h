#pragma once

#include "checker/CheckSettings.h"
#include "checker/StepReport.h"
#include "checker/Verdict.h"
#include "clients/Records.h"
#include "clients/ServiceClients.h"
#include "config/XMLData.h"
#include "controller/DocumentChoices.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Checks a deployment by doing what the program does at start-up and in one ordinary use, with
// the program's own configuration reader and clients: fetch the configuration document, read the
// keys and every section, then one request per service method, built as the program builds it
// (an item search for the keyword, the seller lookup of the first item's seller, the top-level
// categories, that seller's shop, the shop's affiliate link, the keyword's affiliate link). Each
// step is reported with its verdict; no report holds the application secret.
class DeploymentCheck
{
public:
    explicit DeploymentCheck(CheckSettings settings);

    // Runs every step once, in order; a step that needs one that failed is reported skipped.
    std::vector<StepReport> Run();

    // The address of the configuration document checked.
    std::string ConfigUrl() const;

    // Once Run has read the sections: the address each step fetched from, by step name (the
    // document's, and the gateway each request went to: its section's, else the built-in one).
    // A step that opens an address of the document instead of sending a request has none.
    std::vector<StepAddress> StepAddresses() const;

private:
    // A value a request needs, and what it is, for telling which one is empty.
    struct RequiredInput
    {
        std::string_view what;
        std::string value;
    };

    bool CheckDocumentAndKeys();
    void CheckSections();
    void CheckRequests();
    bool ItemSearch();
    void SellerLookup();
    void Categories();
    bool ShopLookup();
    void ShopSteps(const std::string &shopMethod, const std::string &linkMethod);
    void ShopLink(const std::string &sid);
    void KeywordLink();
    // Where the relay signs: sends it a method the document does not name, which it must refuse.
    void RelayRefusal();
    // Once a gateway has refused a method as retired: the retired methods of the steps skipped.
    void NameSkippedRetiredMethods();

    template <class Traits>
    void SectionStep(Records<Traits> &records);
    // Reports a step the document switches off.
    void Off(std::string step, std::string method, std::string reason);
    // The step of a link the program makes from an address of the document, with no request.
    void
    AddressStep(const std::string &step, const std::string &address, const std::string &element);

    // Sends the client's request for the records; the verdict on the call, or, when it was
    // answered, `judge`'s verdict on the result. Reports the step; returns whether it passed.
    template <class Traits, class Judge>
    bool CallStep(std::string step,
                  TServiceClient<Traits> &client,
                  const Records<Traits> &records,
                  std::vector<RequiredInput> inputs,
                  Judge judge);

    void Add(StepReport report);
    void Skip(std::string step, std::string method, std::string reason);
    void SkipSections(const std::string &reason);
    void SkipRequests(const std::string &reason);

    const CheckSettings m_settings;
    // Shared by every request of the check, as the program's clients share theirs: the extra
    // authorities are read once.
    const std::shared_ptr<const SharedTransport> m_transport;
    TXMLData m_config;
    ServiceClients m_clients;

    std::string m_appKey;
    std::string m_appSecret;
    Signing m_signing = Signing::Secret;
    Records<TaobaokeItemTraits> m_item;
    Records<TaobaoUsersTraits> m_users;
    Records<TaobaoCatsTraits> m_cats;
    Records<TaobaoShopTraits> m_shop;
    Records<TaobaokeShopTraits> m_shopLink;
    Records<TaobaokeListurlTraits> m_keywordLink;
    DocumentChoices m_choices;    // what the sections' extra groups and api/pid choose
    std::string m_seller;         // the first item's seller, once the item search found one
    std::string m_sellerId;       // and that seller's id, when the rows carry one
    bool m_todaysGateway = false; // a gateway refused a method as retired or not allowed
    std::string m_shopId;         // that seller's shop, once the shop lookup found it

    std::vector<StepReport> m_steps;
};

} // namespace velmora
