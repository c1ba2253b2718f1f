#include "general/os/OS_Config.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Paths.h"
#include "general/os/OS_Permanent.h"
#include "general/os/OS_Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kPoolSize = 16384;
constexpr size_t kMaxExplicitPath = 1023;
constexpr const char* kFileName = "mpeg4.cfg";

/// The entries and the pool of their texts. A text is never moved or reused, so callers may keep it.
class Store {
public:
    /// What did not fit. It is reported by the caller, because logging reads the configuration.
    struct Overflow {
        size_t lines = 0;
        bool pool = false;
    };

    Overflow load(const std::string& path)
    {
        Overflow overflow;
        const OS_File file = OS_fopen(path, "r");
        std::vector<char> line(kPoolSize);
        while (file && !overflow.pool && std::fgets(line.data(), kPoolSize, file.get())) {
            if (line[0] == '#')
                continue;
            const auto [key, value] = OS_splitSetting(line.data());
            if (m_entries.size() == MAX_CONFIG_LINES)
                ++overflow.lines;
            else
                overflow.pool = !add(key, value);
        }
        return overflow;
    }

    const char* find(std::string_view key)
    {
        const auto entry = locate(key);
        return entry == m_entries.end() ? nullptr : entry->value;
    }

    [[nodiscard]] std::optional<OS_ConfigEntry> at(size_t index) const
    {
        return index < m_entries.size() ? std::optional(m_entries[index]) : std::nullopt;
    }

    bool set(std::string_view key, std::string_view value)
    {
        const auto entry = locate(key);
        if (entry == m_entries.end())
            return m_entries.size() < MAX_CONFIG_LINES && add(key, value);
        if (!hasRoom(value.size() + 1))
            return false;
        entry->value = keep(value);
        return true;
    }

    void remove(std::string_view key)
    {
        if (const auto entry = locate(key); entry != m_entries.end())
            m_entries.erase(entry);
    }

private:
    std::vector<OS_ConfigEntry>::iterator locate(std::string_view key)
    {
        return std::ranges::find_if(m_entries, [&](const OS_ConfigEntry& entry) { return entry.key == key; });
    }

    [[nodiscard]] bool hasRoom(size_t bytes) const { return bytes <= kPoolSize - m_used; }

    bool add(std::string_view key, std::string_view value)
    {
        if (!hasRoom(key.size() + 1 + value.size() + 1))
            return false;
        m_entries.push_back({keep(key), keep(value)});
        return true;
    }

    const char* keep(std::string_view text)
    {
        char* copy = m_pool.data() + m_used;
        std::ranges::copy(text, copy);
        m_used += text.size() + 1;
        return copy;
    }

    std::array<char, kPoolSize> m_pool{};
    size_t m_used = 0;
    std::vector<OS_ConfigEntry> m_entries;
};

std::atomic<uint64_t> g_changes{0};

struct Configuration {
    std::mutex mutex;
    std::string explicitPath;
    std::once_flag loaded;
    Store store;
};

Configuration& configuration()
{
    static OS_Permanent<Configuration> instance;
    return *instance;
}

/// Runs an operation on the store, which is read from its file first when that has not been done.
template <typename Operation>
auto withStore(Operation operation)
{
    Configuration& config = configuration();
    Store::Overflow overflow;
    std::call_once(config.loaded, [&] { overflow = config.store.load(OS_getConfigPath()); });
    for (size_t i = 0; i < overflow.lines; ++i)
        OS_ASSERT_TEXT(false, "config_lines < MAX_CONFIG_LINES");
    OS_ASSERT_TEXT(!overflow.pool, "s < end");

    const std::scoped_lock lock(config.mutex);
    return operation(config.store);
}

bool exists(const std::string& path)
{
    uint32_t size = 0;
    return OS_getFileSize(path, size) == kOk;
}

} // namespace

const char* OS_getConfig(std::string_view key, const char* fallback)
{
    const char* value = withStore([&](Store& store) { return store.find(key); });
    return value ? value : fallback;
}

double OS_getConfigDouble(std::string_view key, double fallback)
{
    const char* value = OS_getConfig(key);
    return value ? OS_parseDouble(value) : fallback;
}

bool OS_getConfigFlag(std::string_view key, bool fallback)
{
    return OS_equalsIgnoreCase(OS_getConfig(key, ""), fallback ? "false" : "true") != fallback;
}

std::optional<OS_ConfigEntry> OS_getConfigEntry(size_t index)
{
    return withStore([&](Store& store) { return store.at(index); });
}

bool OS_setConfig(std::string_view key, const char* value)
{
    const bool stored = withStore([&](Store& store) {
        if (value)
            return store.set(key, value);
        store.remove(key);
        return true;
    });
    g_changes.fetch_add(1, std::memory_order_release);
    return stored;
}

uint64_t OS_getConfigChanges()
{
    return g_changes.load(std::memory_order_acquire);
}

OS_Status OS_setConfigFile(std::string_view path)
{
    Configuration& config = configuration();
    const std::scoped_lock lock(config.mutex);
    if (!config.explicitPath.empty() || path.size() > kMaxExplicitPath)
        return kInternalError;
    config.explicitPath = path;
    return kOk;
}

std::string OS_getConfigPath()
{
    Configuration& config = configuration();
    if (const std::scoped_lock lock(config.mutex); !config.explicitPath.empty())
        return config.explicitPath;
    if (const char* path = std::getenv("MPEG4_CONFIG"))
        return path;

    const std::optional<std::string> path = OS_getMakerFolderPath(kFileName);
    if (!path)
        return kFileName;
    // Some editors insist on adding their own extension.
    const std::string asText = *path + ".txt";
    return !exists(*path) && exists(asText) ? asText : *path;
}

std::string OS_getClassPathFile(std::string_view name)
{
    const char* classPath = OS_getConfig("classpath");
    if (!classPath)
        return OS_getMakerFolderPath(name).value_or("");
    const std::string folder = classPath;
    return folder.find(name) == std::string::npos ? folder + "/" + std::string(name) : folder;
}

std::pair<std::string_view, std::string_view> OS_splitSetting(std::string_view line)
{
    constexpr std::string_view kPadding = " \r\n";
    const std::string_view key = OS_takeField(line, '=');
    return {OS_trim(key, kPadding), OS_trim(line, kPadding)};
}
