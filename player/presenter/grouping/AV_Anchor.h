#pragma once

#include "player/presenter/grouping/AV_Group.h"

/// A group that asks the host to open a URL when one of its children is pressed. It is its own sensor, and
/// the only one: sensors among its children hear nothing.
class AV_Anchor final : public AV_Group {
public:
    using AV_Group::AV_Group;

    /// `target` may be null.
    void openUrl(const char* url, const char* target) const;

    void consumeEvent(const AV_Event& event) override;

private:
    OS_Status init() override;
    OS_Status destroy() override;

    [[nodiscard]] const char* getTarget() const;

    SG_MFString* m_url = nullptr;
    SG_MFString* m_parameter = nullptr;
};
