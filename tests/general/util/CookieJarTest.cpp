#include "general/util/UT_CookieJar.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

/// A month from now, within the 32-bit seconds that the file holds.
const time_t kLaterSeconds = std::time(nullptr) + 30 * 24 * 3600;
const std::string kLater = "; expires=" + cookieDate(kLaterSeconds);

/// Each visit is the only jar, so all that passes from one to the next goes through the file.
class Cookies : public testing::Test {
protected:
    static std::string visit(const std::string& url, std::initializer_list<std::string> headers = {})
    {
        UT_CookieJar jar;
        EXPECT_EQ(jar.load(url, false, true, false), kOk);
        for (const std::string& header : headers)
            jar.parseSetCookie(header);
        return jar.getCookieHeader().value_or("none");
    }

    [[nodiscard]] std::string file() const { return readText(m_home.path("Quorvan/cookies.txt")); }

    TempDir m_home;
    ScopedVariable m_variable{"XDG_CONFIG_HOME", m_home.path()};
};

TEST_F(Cookies, AreKeptInUTCUntilTheServerDeletesThem)
{
    const ScopedVariable zone("TZ", "EST5");
    tzset();
    visit("rtsp://www.example.com/x", {"a=old" + kLater + "; path=/", "a=b" + kLater + "; path=/"});
    EXPECT_EQ(file(), "www.example.com\tFALSE\t/\tFALSE\t" + std::to_string(kLaterSeconds) + "\ta\tb\n");
    EXPECT_EQ(visit("rtsp://www.example.com:554/y"), "a=b");

    visit("rtsp://www.example.com", {"a=b; expires=Fri, 01-Jan-2100 00:00:00 GMT"});
    EXPECT_NE(file().find("\t2147483647\t"), std::string::npos);
    visit("rtsp://www.example.com/", {"a=b; expires=Thu, 01-Jan-1998 00:00:00 GMT"});
    EXPECT_EQ(file(), "");
}

TEST_F(Cookies, GoOnlyToTheirDomainDeepestPathFirst)
{
    const std::string domain = kLater + "; domain=example.com";
    EXPECT_EQ(
        visit("rtsp://www.example.com/a/b/c", {"one=1; path=/" + domain, "three=3; path=/a/b/" + domain,
                                               "two=2; path=/a/" + domain, "hidden=4; secure" + domain}),
        "three=3; two=2; one=1");
    EXPECT_EQ(visit("rtsp://example.com/z"), "one=1");
    EXPECT_EQ(visit("rtsp://badexample.com/a/b/c", {"one=evil; path=/" + domain}), "none");
    EXPECT_EQ(visit("rtsp://example.com/z"), "one=1");
    EXPECT_EQ(visit("rtsp://127.0.0.1/z", {"ip=1; domain=.0.0.1" + kLater}), "ip=1");
}

TEST_F(Cookies, ThatAreTooWideOrCannotBeStoredAreRefused)
{
    EXPECT_EQ(visit("rtsp://www.example.fr/a",
                    {"a=b", "a=" + kLater, kLater, "a=b\tc" + kLater, "a=b; domain=.fr" + kLater,
                     "a=b; domain=example.fr" + kLater,
                     "a=b; expires=" + cookieDate(kLaterSeconds, "%a, %d %b %Y %H:%M:%S GMT")}),
              "none");
    EXPECT_FALSE(fileExists(m_home.path("Quorvan/cookies.txt")));
}

TEST_F(Cookies, ADamagedFileFailsTheLoadAndIsLeftAlone)
{
    const std::string line = "a.example.com FALSE / FALSE " + std::to_string(kLaterSeconds) + " a b\r\n";
    m_home.write("Quorvan/cookies.txt", line + "short line\n");
    EXPECT_EQ(UT_CookieJar().load("rtsp://a.example.com/", false, true, false), kIoError);
    EXPECT_EQ(file(), line + "short line\n");
    m_home.write("Quorvan/cookies.txt", line);
    EXPECT_EQ(visit("rtsp://a.example.com/"), "a=b");
}

TEST_F(Cookies, ALaterJarStillGetsThePlayerID)
{
    UT_CookieJar first, second;
    ASSERT_EQ(first.load("rtsp://a/", false, true, false), kOk);
    ASSERT_EQ(second.load("rtsp://a/", false, true, true), kOk);
    EXPECT_EQ(first.getPlayerID(), std::nullopt);
    EXPECT_EQ(second.getPlayerID().value().size(), 36u);
    EXPECT_EQ(second.getPlayerID(), readText(m_home.path("Quorvan/playerid.txt")));
}

TEST_F(Cookies, AJarAfterTheLastOneWentReadsThePlayerIDFromItsFolder)
{
    std::optional<std::string> id;
    {
        UT_CookieJar jar;
        ASSERT_EQ(jar.load("rtsp://a/", false, true, true), kOk);
        id = jar.getPlayerID();
    }
    UT_CookieJar again;
    ASSERT_EQ(again.load("rtsp://a/", false, true, true), kOk);
    EXPECT_EQ(again.getPlayerID(), id);

    const TempDir other;
    const ScopedVariable home("XDG_CONFIG_HOME", other.path());
    UT_CookieJar elsewhere;
    ASSERT_EQ(elsewhere.load("rtsp://a/", false, true, true), kOk);
    EXPECT_EQ(elsewhere.getPlayerID(), id) << "a jar still loaded keeps the id for the process";
    std::ignore = again.save();
    std::ignore = elsewhere.save();
    UT_CookieJar last;
    ASSERT_EQ(last.load("rtsp://a/", false, true, true), kOk);
    EXPECT_NE(last.getPlayerID(), id);
    EXPECT_EQ(last.getPlayerID(), readText(other.path("Quorvan/playerid.txt")));
}

} // namespace
