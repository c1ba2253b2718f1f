/*
 * Formats onto the end of the line's buffer, counts a negative result as nothing added, and pulls
 * a length of 2048 or more back to 2047.
 */
#include "player/media/overlay/ML_OverlayLine.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"

#include <algorithm>

void ML_OverlayLine::append(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int added = OS_formatInto(m_buf.data() + m_length, m_buf.size() - m_length, format, arguments);
    va_end(arguments);

    m_length += static_cast<size_t>(std::max(added, 0));
    if (!OS_ASSERT_TEXT(m_length < m_buf.size(), "strlen(m_me->m_buf) < sizeof(m_me->m_buf)"))
        m_length = m_buf.size() - 1;
}
