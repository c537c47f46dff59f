// Store links and store pages as the stores' web pages: the app, search and campaign
// words kept, the host always the store's own, anything else refused.

#include "engine/sys/store_web_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace engine {
namespace {

// Link rows go through storeLinkWebPage, and app ids with a Market go through storePageAddress.
// Both results compare directly with an optional string, so a refusal is a plain nullopt on the
// expected side. The rows are independent and can be added or reordered freely.
struct LinkCase {
    const char* link;
    // Nullopt means the link must be refused; an empty string would not pass for it, since an
    // optional holding a value never equals an empty one.
    std::optional<std::string> page;
};

TEST(StoreWebPage, StoreLinksBecomeTheStoresWebPages) {
    // The scheme matches in either case, and a query is carried over as it stands: %3D stays %3D
    // and is not escaped again.
    const LinkCase cases[] = {
        {"market://details?id=com.example.app", "https://play.google.com/store/apps/details?id=com.example.app"},
        {"MARKET://details?id=com.example.app&referrer=utm_source%3Dxp",
         "https://play.google.com/store/apps/details?id=com.example.app&referrer=utm_source%3Dxp"},
        {"market://search?q=pub:Example", "https://play.google.com/store/search?q=pub:Example"},
        {"market://dev?id=123", "https://play.google.com/store/apps/dev?id=123"},
        {"itms-apps://itunes.apple.com/app/id123456789?mt=8", "https://apps.apple.com/app/id123456789?mt=8"},
        {"itms-apps://evil.example/app/id1", "https://apps.apple.com/app/id1"},
        {"amzn://apps/android?p=com.example.app", "https://www.amazon.com/gp/mas/dl/android?p=com.example.app"},
        // No web page, or not an address a tab may be given.
        {"market://details?", std::nullopt},
        {"market://launch?id=com.example.app", std::nullopt},
        {"market:details?id=com.example.app", std::nullopt},
        {"market://details?id=a b", std::nullopt},
        {"market://details?id=a\nhttps://evil.example", std::nullopt},
        {"market://details?id=\"><script>", std::nullopt},
        {"itms-apps://itunes.apple.com", std::nullopt},
        {"amzn://apps/ios?p=x", std::nullopt},
        {"https://play.google.com/store", std::nullopt},
        {"", std::nullopt},
    };
    for (const LinkCase& c : cases) {
        // All rows share one check, so the trace names the link that failed.
        SCOPED_TRACE(c.link);
        EXPECT_EQ(storeLinkWebPage(c.link), c.page);
    }
}

TEST(StoreWebPage, AnAppsPageIsInItsStoreWithTheIdEncoded) {
    EXPECT_EQ(storePageAddress("com.example.app", Market::Google),
              "https://play.google.com/store/apps/details?id=com.example.app");
    EXPECT_EQ(storePageAddress("com.example.app", Market::Amazon),
              "https://www.amazon.com/gp/mas/dl/android?p=com.example.app");
    EXPECT_EQ(storePageAddress("123456789", Market::Apple), "https://apps.apple.com/app/id123456789");
    EXPECT_EQ(storePageAddress("com.example.app", Market::Samsung),
              "https://galaxystore.samsung.com/detail/com.example.app");
    // An id is data, not a ready query, so & becomes %26, = becomes %3D and the space %20. A bare
    // & would end the id at "a".
    EXPECT_EQ(storePageAddress("a&b=c d", Market::Google), "https://play.google.com/store/apps/details?id=a%26b%3Dc%20d");
    EXPECT_EQ(storePageAddress("com.example.app", Market::None), std::nullopt);
}

}  // namespace
}  // namespace engine
