/*
 * Checks where update settings and downloads live under a temporary home folder. It covers the
 * config folder the code creates, the order in which the server address is resolved, which
 * addresses are accepted as a server base, and that each download gets its own owner-only cache
 * folder. ScopedVariable sets or unsets an environment variable within a scope.
 */
#include "ui/editor/UpdateSettings.h"
#include "TemporaryHome.h"
#include "support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
void writeConfig(const juce::String& text)
{
    // A failed ASSERT in a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(getConfigDirectory().getChildFile("update.conf").replaceWithText(text));
}
} // namespace

TEST(UpdateSettings, ConfigFolderLiesInTheUsersConfigFolder)
{
    TemporaryHome home;
    const auto folder = getConfigDirectory();
    EXPECT_EQ(folder, home.folder().getChildFile(".config/Morvane/config"));
    // Asking for the folder creates it.
    EXPECT_TRUE(folder.isDirectory());
}

TEST(UpdateSettings, ServerAddressComesFromEnvironmentThenFileThenDefault)
{
    TemporaryHome home;
    ScopedVariable unset(updateServerVariable, std::nullopt);
    // With the variable unset and no file, the built-in default is used.
    EXPECT_EQ(updateServerAddress(), defaultUpdateServer);

    // Comment lines and other keys are skipped, and spaces around the key and value are trimmed.
    writeConfig("# update server\n  server = http://127.0.0.1:8080/morvane  \nother = x\n");
    EXPECT_EQ(updateServerAddress(), "http://127.0.0.1:8080/morvane");

    // A key that only starts with "server", or a key with no "=", is ignored.
    writeConfig("servers = http://a/\nserver\n");
    EXPECT_EQ(updateServerAddress(), defaultUpdateServer);

    writeConfig("server = http://127.0.0.1:8080/");
    {
        ScopedVariable set(updateServerVariable, std::string("http://127.0.0.1:9090/"));
        // The environment variable wins over the file.
        EXPECT_EQ(updateServerAddress(), "http://127.0.0.1:9090/");
    }
    {
        ScopedVariable empty(updateServerVariable, std::string(""));
        // An empty variable counts as unset, so the file's address is used.
        EXPECT_EQ(updateServerAddress(), "http://127.0.0.1:8080/");
    }
}

TEST(UpdateSettings, OnlyPlainWebAddressesServe)
{
    struct Case
    {
        const char* address;
        const char* base;
    };
    // Only http or https in any letter case, with a host, is accepted, and a missing trailing
    // slash is added. Queries, fragments, spaces, quotes, an empty host and other schemes are
    // rejected.
    const Case cases[] = {
        {"https://updates.brightmooraudio.com/", "https://updates.brightmooraudio.com/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"HTTP://127.0.0.1/morvane", "HTTP://127.0.0.1/morvane/"},
        {"file:///etc/", nullptr},
        {"ftp://example.com/", nullptr},
        {"127.0.0.1:8080", nullptr},
        {"http://", nullptr},
        {"http:///path/", nullptr},
        {"http://exa mple.com/", nullptr},
        {"http://example.com/?x=1", nullptr},
        {"http://example.com/#top", nullptr},
        {"http://example.com/\"; rm -rf ~", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        const auto base = updateServerBase(c.address);
        EXPECT_EQ(base.has_value(), c.base != nullptr);
        if (base && c.base)
            EXPECT_EQ(*base, c.base);
    }
}

TEST(UpdateSettings, EachDownloadGetsAPrivateFolderOfItsOwn)
{
    TemporaryHome home;
    const auto first = createPrivateUpdateFolder();
    const auto second = createPrivateUpdateFolder();
    ASSERT_TRUE(first.isDirectory());
    ASSERT_TRUE(second.isDirectory());
    // Every call makes a new folder, so downloads never share one.
    EXPECT_NE(first, second);
    // In the user's own cache, never in the shared temporary folder.
    EXPECT_EQ(first.getParentDirectory(), home.folder().getChildFile(".cache/Morvane/updates"));

    struct stat info = {};
    ASSERT_EQ(::stat(first.getFullPathName().toRawUTF8(), &info), 0);
    // 0700 grants read, write and enter to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // An absolute cache folder of the user's choice is honoured, a relative one is not.
    const auto cache = home.folder().getChildFile("elsewhere");
    {
        ScopedVariable set("XDG_CACHE_HOME", cache.getFullPathName().toStdString());
        // An absolute XDG_CACHE_HOME replaces the home cache folder.
        EXPECT_EQ(createPrivateUpdateFolder().getParentDirectory(), cache.getChildFile("Morvane/updates"));
    }
    {
        ScopedVariable set("XDG_CACHE_HOME", std::string("relative"));
        // A relative value is ignored, and the path falls back to the home cache.
        EXPECT_EQ(updateDownloadsFolder(), home.folder().getChildFile(".cache/Morvane/updates"));
    }
}
