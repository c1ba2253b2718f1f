#include "player/dmif/net/DL_IOHandle.h"

#include "player/dmif/net/DL_IODispatcher.h"

OS_Status DL_IOHandle::setIOHandler(IOType type, DL_IOEventHandler* handler)
{
    return m_dispatcher.setHandler(*this, type, handler);
}

void DL_IOHandle::registerHandle()
{
    m_dispatcher.addHandle(*this);
}

void DL_IOHandle::unregisterHandle()
{
    m_dispatcher.removeHandle(*this);
}

OS_Status DL_IOHandle::checkEndpoint(std::string_view host, uint32_t port)
{
    constexpr size_t kMaxHostLength = 511;
    if (host.size() > kMaxHostLength)
        return kBadHostName;
    return port > UINT16_MAX ? kAddressNotValid : kOk;
}
