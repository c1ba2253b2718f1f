#pragma once

// The log and the assertions. Any thread may call them. Which lines are written, and where to, comes
// from the configuration and is read once, by the first call.

#include "general/os/OS_Compiler.h"

#include <cstdarg>
#include <cstdint>
#include <string_view>

enum class OS_LogLevel : uint32_t { kTrace, kWarning, kError, kInfo };

/// The source that a line names and that the rules match: the file, or the component that a build names
/// for all of its files with OS_LOG_NAME, so that one rule reaches every line of that component.
#ifdef OS_LOG_NAME
#define OS_LOG_SOURCE OS_LOG_NAME
#else
#define OS_LOG_SOURCE __FILE_NAME__
#endif

/// Each macro takes a category (free text, or nullptr), a printf format and its arguments.
#define OS_LOG_TRACE(category, ...) OS_logTrace(category, OS_LOG_SOURCE, __LINE__, __VA_ARGS__)
#define OS_LOG_WARNING(category, ...) OS_logWarning(category, OS_LOG_SOURCE, __LINE__, __VA_ARGS__)
#define OS_LOG_ERROR(category, ...) OS_logError(category, OS_LOG_SOURCE, __LINE__, __VA_ARGS__)
#define OS_LOG_INFO(category, ...) OS_logInfo(category, OS_LOG_SOURCE, __LINE__, __VA_ARGS__)

/// Logs a condition that does not hold and yields it. An assertion is present in every build and never
/// stops the program, so `if (!OS_ASSERT(...)) return ...;` is the way to back out.
#define OS_ASSERT(condition) OS_ASSERT_TEXT(condition, #condition)
#define OS_ASSERT_TEXT(condition, text) OS_check(static_cast<bool>(condition), OS_LOG_SOURCE, __LINE__, text)

/// The two arguments that a "%.*s" needs to print a string view.
#define OS_VIEW_ARGS(view) static_cast<int>((view).size()), ((view).empty() ? "" : (view).data())

void OS_logTrace(const char* category, const char* file, int line, const char* format, ...) OS_PRINTF(4, 5);
void OS_logWarning(const char* category, const char* file, int line, const char* format, ...) OS_PRINTF(4, 5);
void OS_logError(const char* category, const char* file, int line, const char* format, ...) OS_PRINTF(4, 5);
void OS_logInfo(const char* category, const char* file, int line, const char* format, ...) OS_PRINTF(4, 5);
void OS_logMessage(OS_LogLevel level, const char* category, const char* file, int line, const char* format,
                   va_list arguments) OS_PRINTF(5, 0);

/// Writes the text as it stands, unfiltered, to the output of the trace level.
void OS_logRaw(std::string_view text);

/// Whether the rules let a line through; for callers whose arguments are costly to make.
[[nodiscard]] bool OS_logIsEnabled(OS_LogLevel level, const char* category, const char* file);

/// Writes a finished line to the level's output.
void OS_logWrite(OS_LogLevel level, std::string_view text);

/// The "console" output: appends to trace/trace.txt beside the library, or else in the per-user folder.
/// Nothing is written unless somebody has made that folder.
void OS_traceFileWrite(std::string_view text);
void OS_setTraceFileMaxSize(int64_t bytes);

[[nodiscard]] const char* OS_logLevelName(OS_LogLevel level);

[[gnu::cold]] void OS_assert(const char* file, int line, const char* expression, const char* detail);
[[gnu::cold]] void OS_assertFailed(const char* file, int line, const char* expression);

inline bool OS_check(bool holds, const char* file, int line, const char* expression)
{
    if (!holds) [[unlikely]]
        OS_assertFailed(file, line, expression);
    return holds;
}
