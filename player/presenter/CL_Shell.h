#pragma once

/// What a scene can ask of the program that hosts it. The client implements it; the calls come on the
/// host's thread, from inside a frame or an input event.
class CL_Shell {
public:
    /// `target` may be null.
    virtual void openURL(const char* url, const char* target) = 0;
    /// A callback of the host that no scene object uses.
    virtual void reserved(void* first, void* second) = 0;
    virtual void setDescription(const char* text) = 0;
    virtual void setTitle(const char* text) = 0;

protected:
    ~CL_Shell() = default;
};
