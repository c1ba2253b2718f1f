/*
 * Gives RTSP servers back the cookies they set earlier and keeps them on disk between runs. All
 * jars work on one store for the process: load fills it from the files for the first jar, and save
 * writes the cookies out and empties it for the last. Between those calls getCookieHeader picks
 * the cookies that fit the jar's host and path, and parseSetCookie changes the shared list. Both
 * hold the store's mutex while they touch the list and have no effect while m_useCookies is false.
 */
#include "general/util/UT_CookieJar.h"

#include "general/os/OS_File.h"
#include "general/os/OS_Mutex.h"
#include "general/os/OS_Paths.h"
#include "general/os/OS_Permanent.h"
#include "general/os/OS_Utils.h"
#include "general/util/UT_Cookie.h"
#include "general/util/UT_TextScanner.h"
#include "general/util/UT_URL.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr const char* kCookieFile = "cookies.txt";
constexpr const char* kPlayerIDFile = "playerid.txt";
constexpr size_t kPlayerIDLength = 36;
constexpr size_t kMaxHeaderLength = 4000;

/// What all jars share.
struct Store {
    OS_Mutex mutex;
    std::vector<UT_Cookie> cookies;
    // Jars between load and save. The cookie file is read while this is 0 and written when it
    // falls back to 0.
    int loadedJars = 0;
    std::string playerID;
};

Store& store()
{
    static OS_Permanent<Store> instance;
    return *instance;
}

// A missing file counts as an empty one, but a single bad line rejects the whole file. The list is
// built aside, so a failure leaves the caller's cookies as they were.
OS_Status readCookies(const std::string& path, std::vector<UT_Cookie>& cookies)
{
    std::string text;
    if (const OS_Status status = OS_readFile(path, text); status != kOk && status != kFileNotFound)
        return status;

    std::vector<UT_Cookie> current;
    for (std::string_view rest = text; !rest.empty();) {
        std::optional<UT_Cookie> cookie = UT_Cookie::fromLine(OS_takeField(rest, '\n'));
        if (!cookie)
            return kIoError;
        if (cookie->isCurrent())
            current.push_back(std::move(*cookie));
    }
    cookies = std::move(current);
    return kOk;
}

// Keeps the first word of the file only if it is exactly 36 characters long; any other content is
// replaced by a new UUID.
OS_Status findPlayerID(const std::string& folder, std::string& id)
{
    if (std::string text; OS_readFile(folder + kPlayerIDFile, text) == kOk)
        id = UT_TextScanner(OS_trim(text)).readUntilAny(" \t\r\n");
    if (id.size() == kPlayerIDLength)
        return kOk;

    id = OS_createUUID().value_or("");
    if (id.empty())
        return kOutOfMemory;
    // An id that cannot be kept still serves this process.
    std::ignore = OS_writeAppDataFile(kPlayerIDFile, id);
    return kOk;
}

} // namespace

UT_CookieJar::~UT_CookieJar()
{
    std::ignore = OS_guarded([this] { return save(); });
}

OS_Status UT_CookieJar::load(std::string_view url, bool secure, bool useCookies, bool sendPlayerID)
{
    const UT_URL parts(url);
    m_host = parts.getHost();
    m_path = parts.getPath().empty() ? "/" : parts.getPath();
    m_secure = secure;
    // Set to the caller's wish only in the last step, so a return through OS_TRY leaves cookies
    // off.
    m_useCookies = false;
    m_playerID.reset();

    Store& shared = store();
    const std::scoped_lock lock(shared.mutex);
    std::string folder;
    OS_TRY(OS_getAppDataFolder(folder));
    if (sendPlayerID) {
        if (shared.playerID.empty())
            OS_TRY(findPlayerID(folder, shared.playerID));
        m_playerID = shared.playerID;
    }
    if (shared.loadedJars == 0)
        OS_TRY(readCookies(folder + kCookieFile, shared.cookies));

    // A jar that is loaded twice counts once, since it will also be subtracted only once.
    if (!std::exchange(m_loaded, true))
        ++shared.loadedJars;
    m_useCookies = useCookies;
    return kOk;
}

OS_Status UT_CookieJar::save()
{
    Store& shared = store();
    const std::scoped_lock lock(shared.mutex);
    m_useCookies = false;
    // The order matters: a jar that was not loaded stops at the first test and leaves the count
    // alone.
    if (!std::exchange(m_loaded, false) || --shared.loadedJars > 0)
        return kOk;

    // As the cookies, the id is read again by the next jar, from the folder that holds them then.
    shared.playerID.clear();
    std::string text;
    for (const UT_Cookie& cookie : std::exchange(shared.cookies, {})) {
        if (cookie.isCurrent())
            text += cookie.toLine();
    }

    std::string folder;
    OS_TRY(OS_getAppDataFolder(folder));
    // With nothing to keep, no file is created. One that has content is still overwritten, or its
    // expired cookies would stay there.
    if (uint32_t size = 0; text.empty() && (OS_getFileSize(folder + kCookieFile, size) != kOk || size == 0))
        return kOk;
    const OS_Status status = OS_writeAppDataFile(kCookieFile, text);
    return status == kCannotOpenForWriting ? kFileNotFound : status;
}

std::optional<std::string> UT_CookieJar::getCookieHeader() const
{
    if (!m_useCookies)
        return std::nullopt;

    const std::scoped_lock lock(store().mutex);
    std::vector<const UT_Cookie*> selection;
    for (const UT_Cookie& cookie : store().cookies) {
        if (cookie.isCurrent() && cookie.secure == m_secure && cookie.belongsTo(m_host)
            && m_path.find(cookie.path) != std::string::npos)
            selection.push_back(&cookie);
    }
    // Deeper paths come first: "/a/b" with two slashes goes before "/" with one. Equal counts keep
    // the order of the list.
    std::ranges::stable_sort(selection, std::greater(),
                             [](const UT_Cookie* cookie) { return std::ranges::count(cookie->path, '/'); });

    std::string header;
    for (const UT_Cookie* cookie : selection) {
        const std::string pair = (header.empty() ? "" : "; ") + cookie->name + "=" + cookie->value;
        // A pair that does not fit is left out whole, and a shorter one after it may still go in.
        // At 3990 characters a pair of 12, separator included, is skipped, while one of 10 just
        // fits.
        if (header.size() + pair.size() <= kMaxHeaderLength)
            header += pair;
    }
    return header.empty() ? std::nullopt : std::optional(header);
}

void UT_CookieJar::parseSetCookie(std::string_view header)
{
    std::optional<UT_Cookie> cookie =
        m_useCookies ? UT_Cookie::fromHeader(header, m_host, m_path) : std::nullopt;
    if (!cookie)
        return;

    const std::scoped_lock lock(store().mutex);
    std::vector<UT_Cookie>& cookies = store().cookies;
    std::erase_if(cookies, [&](const UT_Cookie& other) { return cookie->replaces(other); });
    // A cookie that has already expired only removes those it replaces, which is how a server
    // deletes one.
    if (cookie->isCurrent())
        cookies.push_back(std::move(*cookie));
}
