/*
 * Runs once, at initialisation, and passes each field that the FontStyle has to the setters of its
 * parent text. A field that is not found leaves the text's value as it was, and a parent that is
 * not an AV_Text is no error.
 */
#include "player/presenter/text/AV_FontStyle.h"

#include "player/presenter/text/AV_Text.h"

OS_Status AV_FontStyle::init()
{
    auto* text = getParentAs<AV_Text>();
    if (!text)
        return kOk;
    if (SG_MFString* family = nullptr; find(family, "family"))
        text->setFamilies(family->getValues());
    if (SG_MFString* justify = nullptr; find(justify, "justify"))
        text->setJustify(justify->getValues());
    if (SG_SFString* style = nullptr; find(style, "style"))
        text->setStyle(style->getValue());
    if (SG_SFFloat* size = nullptr; find(size, "size"))
        text->setSize(size->getValue());
    if (SG_SFFloat* spacing = nullptr; find(spacing, "spacing"))
        text->setSpacing(spacing->getValue());
    return kOk;
}
