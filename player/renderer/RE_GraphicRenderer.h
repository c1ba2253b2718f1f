#pragma once

#include "player/renderer/RE_FontServer.h"
#include "player/renderer/RE_Matrix.h"
#include "player/renderer/RE_MatrixStack.h"
#include "player/renderer/RE_Rectangle.h"
#include "player/renderer/RE_RectangleStack.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

class RZ_Rasterizer;

/// What the vertices between setMode() and end() make.
enum class RE_Mode {
    kLine = 1,
    kTriangles = 2,
    kTriangleFan = 3,
    kQuad = 4,
    kLines = 5,
    kLineStrip = 6,
    kLineLoop = 7,
    kPolygon = 8,
    kPoints = 9,
};

/// The part of the frame on which scene coordinates are centred.
struct RE_Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const RE_Viewport&) const = default;
};

/// The place and scale of the frame in the host's window.
struct RE_DisplayTransform {
    int x = 0;
    int y = 0;
    float scaleX = 1;
    float scaleY = 1;
};

/// The pixel format of a screen surface that video may be written into.
struct RE_ScreenFormat {
    uint32_t fourCC = 0;
    int bitsPerPixel = 0;
};

/// The size of a line of text in pixels; height and bearing are those of its tallest glyph.
struct RE_TextExtent {
    float width = 0; ///< With its fraction.
    int height = 0;
    int bearing = 0;
};

/// What scene objects draw through: the drawing state, the occlusion bookkeeping, the rasterizer and the
/// fonts, over a frame that a display back-end (a derived class) owns and shows.
///
/// The frame is getWidth() x getHeight() words 0x..RRGGBB without padding; the top byte means nothing.
/// Scene coordinates (floats) pass through the top matrix and then have their origin at the viewport's
/// centre, with y upwards. Frame coordinates (integers) count pixels from the top left. Any value is safe:
/// projection turns NaN into 0 and saturates at +-2^29, so that sums and differences of its results fit.
///
/// Owned by RE_Renderer; host thread only.
class RE_GraphicRenderer {
public:
    /// As a size given to projectCorners() or projectBounds(), stands for the frame's.
    static constexpr float kFrameSize = -1.0f;

    RE_GraphicRenderer(const RE_GraphicRenderer&) = delete;
    RE_GraphicRenderer& operator=(const RE_GraphicRenderer&) = delete;
    virtual ~RE_GraphicRenderer();

    /// @name The display, as a back-end implements it
    /// @{
    virtual bool init() = 0;
    /// Gives up the display and the frame. Closing again is harmless.
    virtual void close() = 0;

    /// Makes a black frame and resets viewport, clip and matrices; on failure nothing changes. A back-end
    /// allocates the new frame, calls changeFrame(), and only then frees the old frame.
    [[nodiscard]] virtual bool resize(int width, int height);

    /// Shows at least this part of the frame.
    [[nodiscard]] virtual bool flush(const RE_Rectangle& area) = 0;

    /// The format in which video may bypass the frame through lockScreenPixels(), if it may.
    [[nodiscard]] virtual std::optional<RE_ScreenFormat> hasDirectScreenAccess() { return std::nullopt; }
    /// The whole screen surface until unlockScreenPixels(); empty when it cannot be had.
    [[nodiscard]] virtual std::span<uint8_t> lockScreenPixels() { return {}; }
    virtual void unlockScreenPixels() {}
    /// Bytes from one row of the screen surface to the next.
    [[nodiscard]] virtual int getScreenPitch() const { return 0; }
    /// The number that noteScreenPicture() gave the picture that the screen surface holds whole, while
    /// nothing else has written the surface since; 0 otherwise, and always for a back-end that cannot tell.
    [[nodiscard]] virtual uint64_t getScreenPicture() const { return 0; }
    /// Tells, after a picture was written whole into the locked screen surface, its number; 0 when the
    /// surface holds something else.
    virtual void noteScreenPicture(uint64_t /*number*/) {}
    /// Shows what was written into the screen surface.
    virtual void refreshOverlay() {}

    /// The display transform and the display matrix are separate: each back-end follows one of them.
    virtual bool setDisplayTransform(int x, int y, float scaleX, float scaleY);
    virtual bool setDisplayMatrix(std::span<const float, 9> matrix);
    /// The frame pixel under a window position; this body undoes the display transform.
    [[nodiscard]] virtual RE_Point windowToFrame(int x, int y) const;

    /// Chooses the hand cursor or the arrow.
    virtual void setCursor(bool hand) = 0;
    virtual void refreshCursor() = 0;
    /// @}

    /// @name The frame
    /// @{
    [[nodiscard]] int getWidth() const { return m_width; }
    [[nodiscard]] int getHeight() const { return m_height; }
    /// Empty before the first resize() and after close().
    [[nodiscard]] std::span<const uint32_t> getFrameBuffer() const { return m_pixels; }
    [[nodiscard]] std::span<uint32_t> getMutableFrameBuffer() { return m_pixels; }
    [[nodiscard]] RZ_Rasterizer& getRasterizer() { return *m_rasterizer; }

    /// Paints the clip black. Unless the clip is the whole frame, drawing stays black until setColor().
    void clear();
    /// Shows the clip, or the whole frame.
    [[nodiscard]] bool flushFrame(bool whole);
    /// @}

    /// @name Viewport and clip
    /// @{
    void setViewport(const RE_Viewport& viewport) { m_viewport = viewport; }
    [[nodiscard]] const RE_Viewport& getViewport() const { return m_viewport; }
    /// The viewport's height over its width.
    [[nodiscard]] float getAspectRatio() const;

    /// Limits drawing. The rectangle may reach beyond the frame, and getClip() returns it as given.
    void setClip(const RE_Rectangle& clip);
    [[nodiscard]] const RE_Rectangle& getClip() const { return m_clip; }
    /// The first call opens the whole frame; every later one empties the clip.
    void resetClip();
    [[nodiscard]] bool isInClip(const RE_Rectangle& area) const { return m_clip.overlaps(area); }
    [[nodiscard]] RE_Rectangle clampToClip(const RE_Rectangle& area) const
    {
        return m_clip.intersection(area);
    }
    /// Whether `area` is exactly (0, 0, width, height).
    [[nodiscard]] bool coversFrame(const RE_Rectangle& area) const { return area == frameRectangle(); }
    /// @}

    /// @name The area that changed since the last frame
    /// @{
    void resetChangedArea() { m_changedArea = emptyRectangle(); }
    void addDirtyRect(const RE_Rectangle& area) { m_changedArea.unionWith(area); }
    /// The union of the dirty rectangles, cut to the frame; (width, height, 0, 0) when there is none.
    [[nodiscard]] RE_Rectangle getChangedArea() const;
    /// @}

    /// @name Occlusion
    /// Opaque objects push their rectangles in drawing order. buildClipList() then stacks the unions of
    /// the last 0, 1, ... all occluders. The scene pops once, and so does each occluder as it is drawn, which
    /// always leaves on top what is still to be drawn over the current object.
    /// @{
    void setOcclusionTracking(bool on) { m_occlusionTracking = on; }
    [[nodiscard]] bool isOcclusionTracking() const { return m_occlusionTracking; }
    void pushOccluder(const RE_Rectangle& area);
    /// While set, each occluder is recorded as one that hides nothing, so that the passes stay in step.
    void setOccludersHideNothing(bool on) { m_occludersHideNothing = on; }
    [[nodiscard]] bool doOccludersHideNothing() const { return m_occludersHideNothing; }
    void resetRectangleLists();
    void buildClipList();
    void popClipRect() { m_clipList.pop(); }
    /// Whether all of `area` that lies in the clip is hidden. True for any area while the clip is empty.
    [[nodiscard]] bool isInClipList(const RE_Rectangle& area) const;
    /// Whether the whole frame is hidden.
    [[nodiscard]] bool isClipListFull() const { return m_clipList.isTopFull(); }
    /// @}

    /// @name The top matrix
    /// @{
    /// Returns to the first matrix, which keeps its value.
    void resetMatrixStack() { m_matrixStack.reset(); }
    void pushMatrix() { m_matrixStack.push(); }
    void popMatrix() { m_matrixStack.pop(); }
    void loadIdentity() { topMatrix().identity(); }
    void translate(float x, float y, float z) { topMatrix().translate(x, y, z); }
    void scale(float x, float y, float z) { topMatrix().scale(x, y, z); }
    void multMatrix(const RE_Matrix& matrix) { topMatrix().multiply(matrix); }
    [[nodiscard]] RE_Matrix getMatrix() const { return m_matrixStack.top(); }
    /// Valid until the next pushMatrix() or popMatrix().
    [[nodiscard]] RE_Matrix& topMatrix() { return m_matrixStack.top(); }
    [[nodiscard]] RE_Vector3 transformPoint(RE_Vector3 point) const
    {
        return m_matrixStack.top().transformPoint(point);
    }
    /// @}

    /// @name From scene coordinates to frame pixels
    /// @{
    /// Truncates toward zero.
    [[nodiscard]] RE_Point projectPoint(float x, float y) const;
    /// Rounds to a grid of `factor` points a pixel.
    [[nodiscard]] RE_Point projectPointScaled(float x, float y, float factor) const;
    /// For a box centred on the origin: where its top left corner lands (left, top) and where its bottom
    /// right corner does (right, bottom). A mirror or a rotation may invert the result.
    [[nodiscard]] RE_Rectangle projectCorners(float width, float height) const;
    /// The bounds of all four corners of such a box, with 1 added to right and bottom.
    [[nodiscard]] RE_Rectangle projectBounds(float width, float height) const;
    /// @}

    /// @name Primitives
    /// @{
    /// Starts a primitive, which end() draws.
    void setMode(RE_Mode mode);
    /// Adds a vertex with the current colour, texture coordinate and edge flag.
    void vertex(float x, float y);
    /// Also sets the edge flag, for this vertex and all later ones. Anti-aliased triangles, translucent,
    /// textured or smoothly shaded, are filled by what they cover of each pixel, and each pixel takes its
    /// texel or colour from where its centre lies. Only where they cannot be (the clip beyond 8191 pixels)
    /// are they filled aliased, and then only the edges of an opaque colour that start at a flagged vertex
    /// are smoothed.
    void flaggedVertex(float x, float y, bool edgeFlag);
    /// Chooses the texel of the following vertices; 0 to 1 spans the current texture.
    void texCoord(float s, float t);
    void end();

    /// Paints the texture, or without texturing the colour, over so many pixels around the projected origin.
    void drawImage(int width, int height);

    /// The box of the last wide strip or loop; nothing unless the last primitive was made of lines or points
    /// and the line width is above 1.
    [[nodiscard]] std::optional<RE_Rectangle> getWideLineBounds() const;
    /// Calls `draw` with an empty clip, and gives `area` grown around the wide strips and loops that it made.
    [[nodiscard]] RE_Rectangle measureWideLines(const RE_Rectangle& area, const std::function<void()>& draw);
    /// The triangles drawn since the last call.
    int takeTriangleCount();
    /// @}

    /// @name Drawing state
    /// @{
    /// Each channel is expected in 0 to 1.
    void setColor(float red, float green, float blue, float alpha);
    [[nodiscard]] float getAlpha() const;
    void setBlending(bool on);
    void setSmoothShading(bool on);

    /// Borrows texels 0xAARRGGBB, top row first, until the next call. Fewer texels than the size needs, or a
    /// size below 1, make no texture. The format code is the caller's and has no effect.
    void setTexture(int width, int height, int format, std::span<const uint32_t> texels);
    /// The same for bytes: one a texel for setGreyTexture(), or else four, aligned as words.
    void setTexture(int width, int height, int format, std::span<const uint8_t> texels);
    /// Also switches the grey mode off.
    void setTexturing(bool on);
    /// Texels are single bytes that scale the current colour.
    void setGreyTexture(bool on);
    /// Texels are multiplied by the current colour, and always blended.
    void setModulatedTexture(bool on);
    void setTextureFiltering(bool on);

    /// In pixels; a negative width means 1.
    void setLineWidth(float width);
    [[nodiscard]] float getLineWidth() const { return m_lineWidth; }
    /// Whether line primitives follow the line width, from the next setMode() on.
    void setWideLines(bool on) { m_wideLines = on; }
    void setAntiAliasing(bool on);
    [[nodiscard]] bool getAntiAliasing() const { return m_antiAliasing; }
    /// Kept for the scene objects; the renderer does not read it.
    void setHighQuality(bool on) { m_highQuality = on; }
    [[nodiscard]] bool getHighQuality() const { return m_highQuality; }
    /// @}

    /// @name Text, in Latin-1
    /// @{
    /// Font ids are good for this renderer only. Whoever keeps one while the back-end may be replaced keeps
    /// this too, which expires with the renderer.
    [[nodiscard]] std::weak_ptr<RE_FontServer> getFontServer() const { return m_fontServer; }
    /// Returns a font id, or kNoFont. The name may be a path.
    [[nodiscard]] int loadFont(std::string_view fileName) { return m_fontServer->load(fileName); }
    void releaseFont(int fontId) { m_fontServer->release(fontId); }
    void setFontSize(int fontId, float width, float height);
    /// Draws in the current colour with the baseline starting at the origin. Under a matrix that neither
    /// scales nor turns, each glyph is copied with its pen on the nearest pixel, as Cairo sets them. Leaves
    /// texturing, the grey mode and blending off, and no texture set.
    void drawText(int fontId, std::string_view text);
    /// An empty text and a space are as tall as an 'M'.
    [[nodiscard]] RE_TextExtent measureText(int fontId, std::string_view text);
    /// @}

protected:
    RE_GraphicRenderer();

    /// Borrows the frame for the current size and paints it black; an empty span detaches the frame.
    void setFrameBuffer(std::span<uint32_t> pixels);
    /// This class's resize(), and then setFrameBuffer().
    [[nodiscard]] bool changeFrame(std::span<uint32_t> pixels, int width, int height);

private:
    [[nodiscard]] RE_Rectangle frameRectangle() const { return {0, 0, m_width, m_height}; }
    [[nodiscard]] RE_Rectangle emptyRectangle() const { return {m_width, m_height, 0, 0}; }
    [[nodiscard]] RE_Point project(float x, float y, double factor, double bias) const;
    /// A transformed point in frame pixels times `factor`, plus `bias`, truncated.
    [[nodiscard]] RE_Point toFrame(RE_Vector3 point, double factor, double bias) const;
    [[nodiscard]] RE_Vector3 halfSize(float width, float height) const;
    /// Whether the matrix neither scales nor turns, so that glyphs can be copied onto the frame.
    [[nodiscard]] static bool isUpright(const RE_Matrix& matrix);
    /// Copies the bitmap, with the pen on the nearest pixel.
    void placeGlyph(const RE_Glyph& glyph, RE_Vector3 pen);
    /// Maps the bitmap through the matrix.
    void drawGlyph(const RE_Glyph& glyph, RE_Vector3 pen);

    int m_width = 0;
    int m_height = 0;
    std::span<uint32_t> m_pixels;
    RE_DisplayTransform m_displayTransform;
    std::array<float, 9> m_displayMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    RE_Viewport m_viewport;
    RE_Rectangle m_clip;
    bool m_clipResetDone = false;
    RE_Rectangle m_changedArea;
    RE_MatrixStack m_matrixStack;

    bool m_occlusionTracking = true;
    bool m_occludersHideNothing = false;
    RE_RectangleStack m_occluders;
    RE_RectangleStack m_clipList;

    int m_textureWidth = 0;
    int m_textureHeight = 0;
    float m_lineWidth = 1;
    bool m_wideLines = false;
    bool m_antiAliasing = true;
    bool m_highQuality = true;
    int m_alpha = 0;

    std::unique_ptr<RZ_Rasterizer> m_rasterizer;
    std::shared_ptr<RE_FontServer> m_fontServer;
};
