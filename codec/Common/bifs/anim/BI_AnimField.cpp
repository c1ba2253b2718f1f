/*
 * Keeps the coding parameters, models and last values of one field. Values have to be added before
 * the parameters are kept, since only values already there get models of the right size.
 */
#include "codec/Common/bifs/anim/BI_AnimField.h"

#include <algorithm>

void BI_AnimParameters::setDefaultDifferences()
{
    // Values of 8 bits get differences of 9 bits and an offset of -256, so symbols 0 to 511 stand
    // for -256 to 255.
    differenceBits = intra.bits + 1;
    differenceOffsets.fill(-(int64_t{1} << intra.bits));
}

BI_AnimField::BI_AnimField(SG_Type type, BI_Category category)
    : m_category(category), m_componentCount(BI_getComponentCount(type))
{}

bool BI_AnimField::fitsCategory() const
{
    switch (m_category) {
    case BI_Category::kNone: return false;
    case BI_Category::kLinear:
    case BI_Category::kIndex: return m_componentCount == 1;
    case BI_Category::kPosition2D: return m_componentCount == 2;
    case BI_Category::kPosition3D:
    case BI_Category::kNormal: return m_componentCount == 3;
    case BI_Category::kRotation: return m_componentCount == 4;
    default: return true;
    }
}

void BI_AnimField::keepParameters()
{
    m_received = m_parameters;
    makeFreshModels();
}

void BI_AnimField::useReceivedParameters()
{
    m_parameters = m_received;
    makeFreshModels();
}

void BI_AnimField::makeFreshModels()
{
    // The cap keeps a model at 65536 symbols or fewer.
    const int size = 1 << std::min(m_parameters.differenceBits, kMaxDifferenceBits);
    for (BI_AnimValue& value : m_values) {
        for (BI_ArithModel& model : value.models)
            model.setSize(size);
    }
}
