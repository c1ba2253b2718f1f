#pragma once

// The messages of the parser's own files.

#include "general/os/OS_Debug.h"

#define SG_PARSE_ERROR(...) OS_LOG_ERROR("TextParser", __VA_ARGS__)
#define SG_PARSE_WARNING(...) OS_LOG_WARNING("TextParser", __VA_ARGS__)

/// For members of `SG_Tokenizer` and `SG_Parser`. Once the input has been ended on purpose, what is cut off
/// is no error.
#define SG_SYNTAX_ERROR(format, ...)                                                                         \
    (hasEnded() ? void()                                                                                     \
                : SG_PARSE_ERROR("syntax error line %s : " format,                                           \
                                 getLineText().c_str() __VA_OPT__(, ) __VA_ARGS__))

/// The last token is not what the grammar asks for.
#define SG_UNEXPECTED_TOKEN(expected)                                                                        \
    SG_SYNTAX_ERROR("%s expected instead of %s", expected, getTokenText().c_str())
