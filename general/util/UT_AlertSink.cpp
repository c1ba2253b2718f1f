#include "general/util/UT_AlertSink.h"

#include <atomic>

namespace {

std::atomic<UT_AlertSink*> g_instance = nullptr;

} // namespace

void UT_AlertSink::setInstance(UT_AlertSink* sink)
{
    g_instance = sink;
}

UT_AlertSink* UT_AlertSink::getInstance()
{
    return g_instance;
}

void UT_AlertSink::post(std::string_view text, float seconds)
{
    if (UT_AlertSink* sink = g_instance)
        sink->show(text, seconds);
}

void UT_AlertSink::postAlert(int32_t kind, std::string_view text, float seconds)
{
    if (UT_AlertSink* sink = g_instance)
        sink->showAlert(kind, text, seconds);
}
