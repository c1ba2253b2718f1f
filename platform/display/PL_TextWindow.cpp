#include "platform/display/PL_TextWindow.h"

#include "general/os/OS_Permanent.h"
#include "platform/PL_Failures.h"

#include <mutex>

namespace {

std::mutex g_mutex;

/// From back to front.
std::vector<PL_TextWindow*>& openWindows()
{
    static OS_Permanent<std::vector<PL_TextWindow*>> windows;
    return *windows;
}

} // namespace

std::unique_ptr<PL_TextWindow> PL_TextWindow::create(std::string title, const PL_Rect& bounds)
{
    return PL_takeFailure("NewWindow") != 0 ? nullptr
                                            : std::make_unique<PL_TextWindow>(std::move(title), bounds);
}

PL_TextWindow* PL_TextWindow::getFront()
{
    const std::scoped_lock lock(g_mutex);
    return openWindows().empty() ? nullptr : openWindows().back();
}

PL_TextWindow::PL_TextWindow(std::string title, const PL_Rect& bounds)
    : m_title(std::move(title)), m_bounds(bounds)
{
    const std::scoped_lock lock(g_mutex);
    openWindows().push_back(this);
}

PL_TextWindow::~PL_TextWindow()
{
    const std::scoped_lock lock(g_mutex);
    std::erase(openWindows(), this);
}

void PL_TextWindow::send(const PL_Message& message) const
{
    if (m_procedure)
        m_procedure(message);
}
