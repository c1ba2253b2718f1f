#pragma once

#include "player/renderer/rasterizer/RZ_Canvas.h"
#include "player/renderer/rasterizer/RZ_Facets.h"
#include "player/renderer/rasterizer/RZ_LineProp.h"
#include "player/renderer/rasterizer/RZ_Painter.h"
#include "player/renderer/rasterizer/RZ_ScanConverter.h"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

/// Collects the vertices of a primitive in frame coordinates, clips it and has a painter write its pixels.
/// No argument makes it touch memory outside the frame and the texture, or walk outside the clip.
///
/// Owned by the graphic renderer; host thread only.
class RZ_Rasterizer {
public:
    /// Anti-aliased triangles are filled on the grid of the path rasterizer.
    static constexpr int kFineShift = 2;
    static constexpr int kFineScale = 1 << kFineShift;
    static_assert(kFineScale == RZ_CoverageRow::kGrid);

    RZ_Rasterizer() { selectPainters(); }

    /// Borrows the frame and opens the clip on all of it. With too few pixels there is no frame.
    void setFrame(std::span<uint32_t> pixels, int width, int height);
    /// The edges belong to the clip, and each is clamped into the frame.
    void setClip(const RE_Rectangle& clip);
    /// Paints the clip black. Unless that is the whole frame, the current colour becomes 0.
    void clear();

    void setColor(const RZ_Color& color) { m_canvas.setColor(color); }
    void setBlending(bool on) { setMode(m_blending, on); }
    void setSmoothShading(bool on) { setMode(m_smoothShading, on); }
    void setTexturing(bool on) { setMode(m_texturing, on); }
    void setGreyTexture(bool on) { setMode(m_greyTexture, on); }
    void setModulatedTexture(bool on) { setMode(m_modulatedTexture, on); }
    void setTextureFiltering(bool on) { setMode(m_textureFiltering, on); }
    /// A texture without texels switches texturing off.
    void setTexture(const RZ_Texture& texture);

    void setLineWidth(float width) { m_lineWidth = width; }
    void setWideLines(bool on) { m_wideLines = on; }
    void setAntiAliasing(bool on) { m_antiAliasing = on; }
    /// Bytes that the outline of one line primitive may take while it is drawn; one that would take more is
    /// not drawn, and the next call to takeLinesTooLarge() says so.
    void setLineStorageLimit(size_t bytes) { m_lineStorageLimit = bytes; }
    [[nodiscard]] bool takeLinesTooLarge() { return std::exchange(m_linesTooLarge, false); }

    void begin(RZ_Primitive primitive);
    void setEdgeFlag(bool on) { m_edgeFlag = on; }
    /// The texel of the following vertices, and where they lie on the texture, from 0 to 1 across it.
    void setTexCoord(int s, int t, float u, float v)
    {
        m_texel = {RZ_limit(s), RZ_limit(t)};
        m_texCoord = {u, v};
    }
    /// Anti-aliased triangles take the vertex at the top left corner of pixel (x, y).
    void vertex(int x, int y);
    /// As vertex(x, y), but anti-aliased triangles take it at `fine`, in units of 1 / `kFineScale` pixel.
    void vertex(int x, int y, RE_Point fine);
    void flaggedVertex(int x, int y, bool edgeFlag);
    void end();

    /// Paints a rectangle with the whole texture, or without texturing with the colour.
    void drawImage(int x, int y, int width, int height);

    [[nodiscard]] std::optional<RE_Rectangle> getWideLineBounds() const;
    /// Between these two, and while the clip is empty, `area` grows around every wide strip and loop.
    void beginMeasuring(const RE_Rectangle& area) { m_measured = area; }
    [[nodiscard]] RE_Rectangle endMeasuring()
    {
        return std::exchange(m_measured, {}).value_or(RE_Rectangle());
    }
    int takeTriangleCount()
    {
        return UT_saturate<int>(static_cast<double>(std::exchange(m_triangleCount, 0)));
    }

    /// @name For the path rasterizer. A run is the pixels x0 to x1 - 1; only the frame limits it.
    /// @{
    /// Stretches the texture over the box, from its first texel to its last.
    void mapTextureOver(const RZ_BoxMapping& box);
    void paintRun(int x0, int x1, int y)
    {
        if (!cutToFrame(x0, x1, y))
            return;
        if (m_faceted)
            paintFaceted(x0, x1, y, RZ_Painter::kFullCoverage);
        else
            m_painter->paintRun(m_canvas, x0, x1, y);
    }
    /// The coverage is in sixteenths.
    void paintCoverageRun(int x0, int x1, int y, int coverage)
    {
        if (coverage == 0 || !cutToFrame(x0, x1, y))
            return;
        if (m_faceted)
            paintFaceted(x0, x1, y, coverage);
        else
            m_painter->paintCoverage(m_canvas, x0, x1, y, coverage);
    }
    void paintCoveragePixel(int x, int y, int coverage) { paintCoverageRun(x, x + 1, y, coverage); }
    /// @}

private:
    friend class RZ_LineProp;

    void setMode(bool& mode, bool on);
    void selectPainters();
    [[nodiscard]] bool hasColorTexture() const;
    [[nodiscard]] bool isDoubledFrame(const RZ_ImageArea& area) const;
    /// Whether the edges of plain primitives are smoothed, which only an opaque colour allows.
    [[nodiscard]] bool smoothsEdges() const { return m_antiAliasing && !m_blending && !m_texturing; }
    /// Whether wide lines, and upright rectangles off the pixel grid, are filled by what they cover of each
    /// pixel, which is anti-aliased in any colour and paints each pixel once. Textured ones are not: a
    /// textured line keeps its texels along its edges, and an upright picture is placed texel for pixel.
    [[nodiscard]] bool coversByArea() const { return m_antiAliasing && !m_texturing; }
    /// Whether triangles are, textured or not: each pixel then takes its texel, or its colour in a smooth
    /// fill, from where its centre lies.
    [[nodiscard]] bool fillsByArea() const { return m_antiAliasing; }
    [[nodiscard]] bool cutToFrame(int& x0, int& x1, int y) const
    {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, m_canvas.width);
        return x0 < x1 && y >= 0 && y < m_canvas.height;
    }

    /// The corners of one triangle of a primitive.
    using Triangle = std::array<const RZ_Vertex*, 3>;
    /// A slot of the table of covered triangles' edges: the codes of an edge's ends, the lower first, and how
    /// many times more the triangles run it from the lower end than back. Empty, it is all zero.
    struct CoveredEdge {
        uint64_t ends = 0;
        int direction = 0;
    };

    [[nodiscard]] bool hasEnoughVertices() const;
    void drawPrimitive(std::span<const RZ_Vertex> vertices);
    void drawTriangles(std::span<const RZ_Vertex> vertices);
    void drawFan(std::span<const RZ_Vertex> vertices, bool smoothed);
    void drawQuad(std::span<const RZ_Vertex, 4> corners);
    void drawRectangle(const RZ_Vertex& topLeft, const RZ_Vertex& topRight, const RZ_Vertex& bottomLeft);
    void drawTriangle(const RZ_Vertex& first, const RZ_Vertex& second, const RZ_Vertex& third);
    [[nodiscard]] bool fillByCoverage(std::span<const Triangle> triangles);
    /// The triangles cut to a little more than the clip, whose corners then lie within a path's reach;
    /// nothing when the clip itself does not.
    [[nodiscard]] std::optional<std::span<const Triangle>> cutToReach(std::span<const Triangle> triangles);
    void fillByCoverageInOneColor(std::span<const Triangle> triangles);
    /// Where colour or texel changes across the triangles, as in textured or smoothly shaded fills.
    void fillFaceted(std::span<const Triangle> original, std::span<const Triangle> cut);
    /// A coverage of kFullCoverage paints runs.
    void paintFaceted(int x0, int x1, int y, int coverage);
    void usePlanes(const RZ_Planes& planes);
    /// Scans the triangles as one shape with the current colour, gradient and mapping.
    void scanTriangles(std::span<const Triangle> triangles);
    /// Twice the area, positive where the corners turn clockwise on the screen.
    [[nodiscard]] static int64_t turnOf(const Triangle& corners);
    [[nodiscard]] bool addFanOutline(std::span<const Triangle> triangles);
    void addOuterEdges(std::span<const Triangle> triangles);
    void addCoveredEdge(RE_Point from, RE_Point to);
    void keepOuterEdges();
    void drawSegment(const RZ_Vertex& p, const RZ_Vertex& q, bool antiAliased);
    void drawPlainLine(const RZ_Vertex& p, const RZ_Vertex& q);
    void plot(int x, int y, uint32_t color);

    RZ_Canvas m_canvas;
    const RZ_Painter* m_painter = nullptr;
    bool m_paintsTexture = false; ///< The painter is one of a texture.
    bool m_blending = false;
    bool m_smoothShading = false;
    bool m_texturing = false;
    bool m_greyTexture = false;
    bool m_modulatedTexture = false;
    bool m_textureFiltering = false;
    bool m_antiAliasing = true;

    float m_lineWidth = 1;
    bool m_wideLines = false;
    size_t m_lineStorageLimit = std::numeric_limits<size_t>::max();
    bool m_linesTooLarge = false;
    RZ_LineProp m_lineProp;
    std::optional<RE_Rectangle> m_measured;

    RZ_Primitive m_primitive = RZ_Primitive::kNone;
    bool m_lineKind = false;
    bool m_edgeFlag = true;
    RE_Point m_texel;
    std::array<float, 2> m_texCoord{};
    std::vector<RZ_Vertex> m_vertices;
    size_t m_triangleCount = 0;

    std::vector<Triangle> m_triangles;
    std::vector<RZ_Vertex> m_cutCorners; ///< Never grows while its corners are pointed at.
    std::vector<Triangle> m_cutTriangles;
    std::vector<CoveredEdge> m_sides; ///< Open addressing: an edge lies in or after the slot of its hash.
    size_t m_sideMask = 0;
    std::vector<uint32_t> m_usedSides; ///< The slots taken, in the order taken.
    RZ_Facets m_facets;
    bool m_faceted = false; ///< Runs and partly covered pixels take their planes from m_facets.
    RZ_EdgeList m_coveredEdges;
    RZ_ScanConverter m_scanConverter;
};
