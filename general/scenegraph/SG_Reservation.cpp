#include "general/scenegraph/SG_Reservation.h"

#include "general/scenegraph/SG_Node.h"

#include <atomic>

namespace {

constexpr size_t kAllowance = size_t{256} << 20;

std::atomic<size_t> g_reserved{0};

} // namespace

SG_Reservation::~SG_Reservation()
{
    g_reserved -= m_size;
}

bool SG_Reservation::hasRoomFor(size_t size)
{
    return g_reserved + size <= kAllowance;
}

bool SG_Reservation::growTo(size_t size)
{
    if (size <= m_size)
        return true;
    const size_t more = size - m_size;
    if (g_reserved.fetch_add(more) + more > kAllowance) {
        g_reserved -= more;
        return false;
    }
    m_size = size;
    return true;
}

size_t SG_estimateValueSize(const SG_Field* field)
{
    if (const auto* text = SG_fieldCast<SG_SFString>(field))
        return text->getLength();
    if (const auto* image = SG_fieldCast<SG_SFImage>(field))
        return image->getValue().pixels.size();
    if (const auto* texts = SG_fieldCast<SG_MFString>(field)) {
        size_t bytes = 0;
        for (const auto& entry : texts->getValues())
            bytes += sizeof(entry) + (entry ? entry->size() : 0);
        return bytes;
    }
    if (const auto* list = SG_fieldCast<SG_MField>(field))
        return sizeof(double) * static_cast<size_t>(list->getCount())
               * static_cast<size_t>(list->getScalarsPerElement());
    return 0;
}
