/*
 * Starts an X server and points the environment at it; the members are initialised in declaration
 * order, and the name must follow the server and precede DISPLAY.
 */
#include "tests/support/VirtualDisplay.h"

#include "general/util/UT_Text.h"

#include <csignal>
#include <optional>

VirtualDisplay::VirtualDisplay(const TempDir& folder, int width, int height)
    : m_width(width),
      m_height(height),
      m_server(UT_format("exec Xvfb -displayfd 1 -screen 0 %dx%dx24 -nolisten tcp -noreset 2>/dev/null",
                         width, height)),
      m_name(":" + m_server.readLine()),
      m_display("DISPLAY", m_name),
      m_driver("SDL_VIDEODRIVER", std::nullopt),
      m_place("SDL_VIDEO_WINDOW_POS", "0,0"),
      m_leaks("LSAN_OPTIONS", "suppressions=" + folder.write("leaks", "leak:libX11.so\n"))
{}

VirtualDisplay::~VirtualDisplay()
{
    // This body runs before the members are destroyed, and wait reaps the server, so the
    // destructor of Process sends no SIGKILL.
    m_server.sendSignal(SIGTERM);
    m_server.wait();
}

Picture VirtualDisplay::screenshot() const
{
    return decodePicture(
        UT_format("-f x11grab -draw_mouse 0 -video_size %dx%d -i %s", m_width, m_height, m_name.c_str()),
        m_width, m_height);
}
