#pragma once

#include "tests/support/Environment.h"
#include "tests/support/Files.h"
#include "tests/support/Picture.h"
#include "tests/support/Process.h"

#include <string>

/// An X display of its own, from Xvfb, for the windows of players that a test starts while it lasts: DISPLAY
/// names it, SDL opens its windows at the top left corner of it, and the two small texts that Xlib copies and
/// never frees while SDL opens a window are not taken for leaks.
class VirtualDisplay {
public:
    VirtualDisplay(const TempDir& folder, int width, int height);
    /// Ends the server as it should be ended, so that it leaves no lock behind.
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// Such as ":1".
    [[nodiscard]] const std::string& name() const { return m_name; }
    /// What the display shows, without the pointer, as ffmpeg grabs it.
    [[nodiscard]] Picture screenshot() const;

private:
    int m_width;
    int m_height;
    Process m_server;
    std::string m_name;
    ScopedVariable m_display;
    ScopedVariable m_driver;
    ScopedVariable m_place;
    ScopedVariable m_leaks;
};
