#pragma once

#include "player/presenter/AV_Object.h"

#include <optional>
#include <span>
#include <vector>

/// Answers each "set_fraction" with the value that lies so far along the straight lines between its key
/// values. It sends nothing while "key" and "keyValue" do not fit together.
class AV_Interpolator : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Draws nothing.
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return kDrawsNothing; }

    void update(SG_Field* field) final;
    bool needRender(RE_Renderer&) final { return true; }

protected:
    /// The floats of one key's value.
    using Floats = std::span<const float>;

    OS_Status init() override;

    [[nodiscard]] size_t getKeyCount() const { return m_key->getValues().size(); }
    [[nodiscard]] size_t getValueCount() const { return static_cast<size_t>(m_keyValue->getCount()); }

    /// Called at first and whenever one of the lists has changed.
    [[nodiscard]] virtual bool checkConsistency(bool keyValueChanged) = 0;
    [[nodiscard]] virtual size_t getFloatsPerKey() const = 0;
    /// Sends the value at `t` of the way from one key's value to the next.
    virtual void interpolate(Floats from, Floats to, float t) = 0;

    /// SG_Observer::fetch for a fraction that is sent to `output`: the fields at 1, the keys, the values
    /// and the output's observers at 2, and the output's observers one step less far from then on.
    void fetchSteps(int depth, const SG_Field* output) const;

private:
    void step();
    [[nodiscard]] std::optional<size_t> findSegment(Floats keys) const;
    void interpolateSegment(size_t segment, float t);

    SG_SFFloat* m_setFraction = nullptr;
    SG_MFFloat* m_key = nullptr;
    SG_MFFltVector* m_keyValue = nullptr;
    float m_fraction = -1;
    size_t m_segment = 0; ///< Where the next search starts: fractions mostly grow.
    bool m_consistent = false;
};

/// An interpolator with one value of `Size` floats for each key.
template <typename Output, size_t Size>
class AV_ValueInterpolator final : public AV_Interpolator {
public:
    using AV_Interpolator::AV_Interpolator;

private:
    OS_Status init() override;
    [[nodiscard]] bool checkConsistency(bool keyValueChanged) override;
    [[nodiscard]] size_t getFloatsPerKey() const override { return Size; }
    void interpolate(Floats from, Floats to, float t) override;
    void fetch(int depth) const override { fetchSteps(depth, m_output); }

    Output* m_output = nullptr;
};

using AV_ScalarInterpolator = AV_ValueInterpolator<SG_SFFloat, 1>;
using AV_PositionInterpolator2D = AV_ValueInterpolator<SG_SFVec2f, 2>;
using AV_ColorInterpolator = AV_ValueInterpolator<SG_SFColor, 3>;

extern template class AV_ValueInterpolator<SG_SFFloat, 1>;
extern template class AV_ValueInterpolator<SG_SFVec2f, 2>;
extern template class AV_ValueInterpolator<SG_SFColor, 3>;

/// An interpolator with a list of points for each key. The first lists that it sees settle how many.
class AV_CoordinateInterpolator2D final : public AV_Interpolator {
public:
    using AV_Interpolator::AV_Interpolator;

private:
    OS_Status init() override;
    [[nodiscard]] bool checkConsistency(bool keyValueChanged) override;
    [[nodiscard]] size_t getFloatsPerKey() const override { return 2 * m_pointsPerKey.value_or(0); }
    void interpolate(Floats from, Floats to, float t) override;

    SG_MFVec2f* m_output = nullptr;
    std::optional<size_t> m_pointsPerKey;
    std::vector<float> m_points;
};
