/*
 * Turns a printf-style call into a string by way of OS_formatList.
 */
#include "general/util/UT_Text.h"

std::string UT_format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = OS_formatList(format, arguments);
    va_end(arguments);
    return text;
}
