#include "general/os/OS_Debug.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_File.h"
#include "general/os/OS_LogSettings.h"
#include "general/os/OS_Paths.h"
#include "general/os/OS_Permanent.h"
#include "general/os/OS_Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <tuple>

namespace {

bool appendToFile(const std::string& path, std::string_view text)
{
    const OS_File file = OS_fopen(path, "a");
    return file && OS_write(file.get(), text);
}

void rotateAbove(int64_t limit, const std::string& path)
{
    uint32_t size = 0;
    if (limit > 0 && OS_getFileSize(path, size) == kOk && size > limit)
        std::rename(path.c_str(), (path + ".bak").c_str());
}

/// The file behind the "console" output. The first failure to write switches it off for good.
class TraceFile {
public:
    void write(std::string_view text)
    {
        const std::scoped_lock lock(m_mutex);
        if (m_disabled)
            return;
        if (m_path.empty())
            m_path = choosePath();
        if (--m_countdown < 0) {
            rotateAbove(m_limit, m_path);
            m_countdown = kWritesBetweenChecks;
        }
        m_disabled = !appendToFile(m_path, text);
    }

    void setLimit(int64_t bytes) { m_limit = bytes; }

private:
    static constexpr int kWritesBetweenChecks = 10;

    static std::string choosePath()
    {
        const std::string name = "trace/trace.txt";
        std::string besideLibrary = OS_getModulePath(name).value_or(name);
        std::string folder;
        if (OS_fopen(besideLibrary, "a") || OS_getAppDataFolder(folder) != kOk)
            return besideLibrary;
        return folder + name;
    }

    std::mutex m_mutex;
    std::string m_path;
    std::atomic<int64_t> m_limit = 0;
    int m_countdown = 0;
    bool m_disabled = false;
};

TraceFile& traceFile()
{
    static OS_Permanent<TraceFile> instance;
    return *instance;
}

bool readSettings(OS_LogSettings& settings)
{
    bool accepted = true;
    for (size_t i = 0; const auto entry = accepted ? OS_getConfigEntry(i) : std::nullopt; ++i)
        accepted = settings.apply(entry->key, entry->value);
    OS_setTraceFileMaxSize(settings.getFileLimit());
    return accepted;
}

/// The settings, read by the first call. Whatever can log happens outside the one-time step, since logging
/// comes back here.
const OS_LogSettings& OS_logInit()
{
    static OS_Permanent<OS_LogSettings> settings;
    static std::once_flag once;
    static std::atomic<bool> ready = false;
    if (!ready) [[unlikely]] {
        std::ignore = OS_getConfigEntry(0);
        bool accepted = true;
        std::call_once(once, [&] { accepted = readSettings(*settings); });
        ready = true;
        OS_ASSERT_TEXT(accepted, "0");
    }
    return *settings;
}

/// One line on the logging thread's stack. It is cut at its limit and always ends in a line feed.
class Line {
public:
    void appendList(const char* format, va_list arguments) OS_PRINTF(2, 0)
    {
        const int wanted =
            OS_formatInto(m_text.data() + m_length, m_text.size() - m_length, format, arguments);
        m_length = std::min(m_length + static_cast<size_t>(std::max(wanted, 0)), kMaxLength);
    }

    void append(const char* format, ...) OS_PRINTF(2, 3)
    {
        va_list arguments;
        va_start(arguments, format);
        appendList(format, arguments);
        va_end(arguments);
    }

    std::string_view finish()
    {
        std::array<char, 64> date{};
        const std::time_t now = std::time(nullptr);
        ctime_r(&now, date.data());
        m_length = text().find_last_not_of("\r\n") + 1;
        append(" (%.*s)\n", OS_VIEW_ARGS(OS_trim(date.data())));
        if (isFull()) // the cut shows where the message stops
            std::ranges::copy(kCutMark,
                              m_text.begin() + static_cast<std::ptrdiff_t>(m_length - kCutMark.size()));
        m_text[m_length - 1] = '\n';
        return text();
    }

    [[nodiscard]] bool isFull() const { return m_length == kMaxLength; }

private:
    static constexpr size_t kMaxLength = 4095;
    static constexpr std::string_view kCutMark = " [cut]\n";

    [[nodiscard]] std::string_view text() const { return {m_text.data(), m_length}; }

    std::array<char, kMaxLength + 1> m_text;
    size_t m_length = 0;
};

} // namespace

const char* OS_logLevelName(OS_LogLevel level)
{
    switch (level) {
    case OS_LogLevel::kTrace: return "trace";
    case OS_LogLevel::kWarning: return "warning";
    case OS_LogLevel::kError: return "error";
    case OS_LogLevel::kInfo: return "info";
    }
    return "?";
}

bool OS_logIsEnabled(OS_LogLevel level, const char* category, const char* file)
{
    return OS_logInit().isEnabled(level, category ? category : "", file ? file : "");
}

void OS_logMessage(OS_LogLevel level, const char* category, const char* file, int line, const char* format,
                   va_list arguments)
{
    // Callers log a failed system call first and turn errno into a status afterwards.
    const int savedError = errno;
    if (OS_logIsEnabled(level, category, file)) {
        Line out;
        out.append("%s(%d) : [%s:%s] ", file ? file : "?", line, OS_logLevelName(level),
                   category ? category : "?");
        out.appendList(format, arguments);
        // A long message, such as a script may print, is cut to the line's limit: that is no failure.
        OS_logWrite(level, out.finish());
    }
    errno = savedError;
}

#define DEFINE_LOG_CALL(name, level)                                                                         \
    void name(const char* category, const char* file, int line, const char* format, ...)                     \
    {                                                                                                        \
        va_list arguments;                                                                                   \
        va_start(arguments, format);                                                                         \
        OS_logMessage(level, category, file, line, format, arguments);                                       \
        va_end(arguments);                                                                                   \
    }

DEFINE_LOG_CALL(OS_logTrace, OS_LogLevel::kTrace)
DEFINE_LOG_CALL(OS_logWarning, OS_LogLevel::kWarning)
DEFINE_LOG_CALL(OS_logError, OS_LogLevel::kError)
DEFINE_LOG_CALL(OS_logInfo, OS_LogLevel::kInfo)

void OS_logRaw(std::string_view text)
{
    OS_logWrite(OS_LogLevel::kTrace, text);
}

void OS_logWrite(OS_LogLevel level, std::string_view text)
{
    const OS_LogSettings& settings = OS_logInit();
    const std::string& output = settings.getOutput(level);
    if (output == "stdout") {
        OS_write(stdout, text);
    } else if (output == "stderr") {
        OS_write(stderr, text);
    } else if (output == "console") {
        OS_traceFileWrite(text);
    } else if (output == "both") {
        OS_traceFileWrite(text);
        OS_write(stderr, text);
    } else if (appendToFile(output, text)) {
        rotateAbove(settings.getFileLimit(), output);
    }
}

void OS_traceFileWrite(std::string_view text)
{
    traceFile().write(text);
}

void OS_setTraceFileMaxSize(int64_t bytes)
{
    traceFile().setLimit(bytes);
}

void OS_assert(const char* file, int line, const char* expression, const char* detail)
{
    if (detail)
        OS_logError("assert", file, line, "Assert: %s (%s)", expression, detail);
    else
        OS_logError("assert", file, line, "Assert: %s", expression);
}

void OS_assertFailed(const char* file, int line, const char* expression)
{
    OS_assert(file, line, expression, nullptr);
}
