#pragma once

#include "clients/TaobaoCats.h"
#include "clients/TaobaoShop.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeListurl.h"
#include "clients/TaobaokeShop.h"

namespace velmora {

// One client of each service method, and the one list of them for whatever applies to every
// client alike (a read time-out, trusted authorities).
struct ServiceClients
{
    TTaobaokeItem items;
    TTaobaoUsers users;
    TTaobaoCats categories;
    TTaobaoShop shop;
    TTaobaokeShop shopLink;
    TTaobaokeListurl keywordLink;

    // Calls visit with each client, in the order above.
    template <class Visit>
    void ForEach(Visit visit)
    {
        visit(items);
        visit(users);
        visit(categories);
        visit(shop);
        visit(shopLink);
        visit(keywordLink);
    }
};

} // namespace velmora
