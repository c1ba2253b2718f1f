#include "general/util/UT_AlertSink.h"

#include "general/os/OS_Mutex.h"
#include "general/os/OS_Permanent.h"

namespace {

/// The mutex is held for the whole of a post, so whoever takes it knows that the sink is not in use.
struct Registration {
    OS_Mutex mutex;
    UT_AlertSink* sink = nullptr;
};

Registration& registration()
{
    static OS_Permanent<Registration> instance;
    return *instance;
}

} // namespace

void UT_AlertSink::setInstance(UT_AlertSink* sink)
{
    const std::scoped_lock lock(registration().mutex);
    registration().sink = sink;
}

UT_AlertSink* UT_AlertSink::getInstance()
{
    const std::scoped_lock lock(registration().mutex);
    return registration().sink;
}

void UT_AlertSink::removeInstance(const UT_AlertSink& sink)
{
    const std::scoped_lock lock(registration().mutex);
    if (registration().sink == &sink)
        registration().sink = nullptr;
}

void UT_AlertSink::post(std::string_view text, float seconds)
{
    const std::scoped_lock lock(registration().mutex);
    if (UT_AlertSink* sink = registration().sink)
        sink->show(text, seconds);
}

void UT_AlertSink::postAlert(int32_t kind, std::string_view text, float seconds)
{
    const std::scoped_lock lock(registration().mutex);
    if (UT_AlertSink* sink = registration().sink)
        sink->showAlert(kind, text, seconds);
}
