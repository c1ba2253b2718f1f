#pragma once

#include "general/scenegraph/fields/SG_Type.h"

class SG_Proto;
class SG_Route;
class SG_Scene;

/// Handles each class of field without type tests: `accept` of a field, a scene or a PROTO calls the
/// one operation that fits. Printers write what they visit; parsers fill it.
class SG_Visitor {
public:
    virtual ~SG_Visitor() = default;

    virtual void visitSFBool(SG_SFBool& field) = 0;
    virtual void visitSFColor(SG_SFColor& field) = 0;
    virtual void visitSFFloat(SG_SFFloat& field) = 0;
    virtual void visitSFInt32(SG_SFInt32& field) = 0;
    virtual void visitSFImage(SG_SFImage& field) = 0;
    virtual void visitSFNode(SG_SFNode& field) = 0;
    virtual void visitSFRotation(SG_SFRotation& field) = 0;
    virtual void visitSFString(SG_SFString& field) = 0;
    virtual void visitSFTime(SG_SFTime& field) = 0;
    virtual void visitSFVec2f(SG_SFVec2f& field) = 0;
    virtual void visitSFVec3f(SG_SFVec3f& field) = 0;

    virtual void visitMFBool(SG_MFBool& field) = 0;
    virtual void visitMFInt32(SG_MFInt32& field) = 0;
    virtual void visitMFFloat(SG_MFFloat& field) = 0;
    virtual void visitMFNode(SG_MFNode& field) = 0;
    virtual void visitMFString(SG_MFString& field) = 0;
    virtual void visitMFTime(SG_MFTime& field) = 0;
    virtual void visitMFVec2f(SG_MFVec2f& field) = 0;
    virtual void visitMFVec3f(SG_MFVec3f& field) = 0;
    virtual void visitMFRotation(SG_MFRotation& field) = 0;
    virtual void visitMFColor(SG_MFColor& field) = 0;

    virtual void visitRoute(SG_Route& route) = 0;

    /// `first` is the head of a chain, or null.
    virtual void visitRouteList(SG_Route* first) = 0;

    virtual void visitScene(SG_Scene& scene) = 0;
    virtual void visitProto(SG_Proto& proto) = 0;
};
