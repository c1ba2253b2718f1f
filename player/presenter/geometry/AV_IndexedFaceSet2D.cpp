/*
 * Draws and hit-tests polygons given by lists of indices into shared points. getFaces() reads the
 * lists into faces when they are first needed and keeps them until update() sees a change that
 * concerns more than colours. Convex faces are used as fans of triangles, while others go through
 * the tesselator once, when first filled or pointed at. Faces and triangles share one memory
 * charge, and what finds no room stays empty until the faces are read again. Colours are kept out
 * of the faces: a Palette resolves them for each drawing.
 */
#include "player/presenter/geometry/AV_IndexedFaceSet2D.h"

#include "general/os/OS_Interrupt.h"
#include "player/presenter/tesselator/AV_Tesselator.h"

namespace {

constexpr size_t kCornersPerTriangle = 3;
/// What the heap adds to each block, roughly.
constexpr size_t kHeapBlock = 16;
/// Reading the faces looks whether the process is asked to end after so many indices.
constexpr int kIndicesBetweenLooks = 1 << 16;

// An empty list gives kEnd.
int largestOf(const AV_Indices& indices)
{
    int largest = AV_Indices::kEnd;
    for (int i = 0; i < indices.size(); ++i)
        largest = std::max(largest, indices[i]);
    return largest;
}

} // namespace

/// The colours of one drawing. An index list that does not fit is ignored; without a list, so are colours
/// that do not suffice.
class AV_IndexedFaceSet2D::Palette {
public:
    Palette(const AV_IndexedFaceSet2D& set, int faceCount)
        : m_colors(set.getColors()),
          m_indices(set.m_colorIndex, 0),
          m_perVertex(set.m_colorPerVertex),
          m_used(set.hasColors())
    {
        if (!m_used)
            return;
        // Without a list, colours are looked up by point index or face number, so the largest of
        // these must exist: 4 faces with 3 colours give 3 < 3, and the colours are not used.
        if (m_indices.isImplicit())
            m_used = (m_perVertex ? largestOf(set.getIndices()) : faceCount - 1) < m_colors.size();
        else if (m_perVertex ? m_indices.size() < set.getIndices().size()
                             : largestOf(m_indices) >= m_colors.size())
            m_indices = AV_Indices(nullptr, 0);
    }

    [[nodiscard]] bool isSmooth() const { return m_used && m_perVertex; }
    [[nodiscard]] bool coloursFaces() const { return m_used && !m_perVertex; }

    void selectForFace(RE_GraphicRenderer& graphics, int number) const
    {
        // A face beyond the end of the list takes the colour of its own number.
        if (m_used && !m_perVertex)
            m_colors.select(graphics, number < m_indices.size() ? m_indices[number] : number);
    }

    void selectForVertex(RE_GraphicRenderer& graphics, const Vertex& vertex) const
    {
        // The colour list runs parallel to the coordinate list, end marks included, so it is read
        // at the vertex's position there and not at its point index.
        if (isSmooth())
            m_colors.select(graphics, m_indices.isImplicit() ? vertex.index : m_indices[vertex.position]);
    }

private:
    AV_Colors m_colors;
    AV_Indices m_indices;
    bool m_perVertex;
    bool m_used;
};

std::span<const AV_Corner> AV_IndexedFaceSet2D::Face::getTriangles(SG_MemoryCharge& charge)
{
    // For 10 corners the result has 8 triangles, or 24 corners, and the check asks room for 60.
    if (!triangles) {
        // A face of n corners gives n - 2 triangles; the tesselator holds as much again while it works.
        if (!charge.mayGrowTo(charge.get() + 2 * kCornersPerTriangle * vertices.size() * sizeof(AV_Corner)))
            return triangles.emplace(); // Not to be asked again, until the faces are read again.
        AV_Tesselator tesselator;
        tesselator.newContour();
        for (const Vertex& vertex : vertices)
            tesselator.addPoint(vertex.corner.position, vertex.corner.texCoord);
        tesselator.endContour();
        triangles = tesselator.tesselate();
        // Added on top of what getFaces() charged for the faces, and released with it when they
        // are read again.
        charge.set(charge.get() + triangles->capacity() * sizeof(AV_Corner));
    }
    return *triangles;
}

OS_Status AV_IndexedFaceSet2D::init()
{
    observe(m_setColorIndex, "set_colorIndex");
    observe(m_setCoordIndex, "set_coordIndex");
    observe(m_setTexCoordIndex, "set_texCoordIndex");
    if (SG_SFBool* colorPerVertex = nullptr; find(colorPerVertex, "colorPerVertex"))
        m_colorPerVertex = colorPerVertex->getValue();
    if (SG_SFBool* convex = nullptr; find(convex, "convex"))
        m_convex = convex->getValue();
    follow(m_texCoord, "texCoord");
    return AV_VertexGeometry::init();
}

void AV_IndexedFaceSet2D::update(SG_Field* field)
{
    AV_VertexGeometry::update(field);
    // Faces hold no colours, so a change of colours returns before they are thrown away, and their
    // triangles are kept too.
    if (field == m_setColorIndex) {
        m_colorIndex = m_setColorIndex;
        return;
    }
    if (isColorField(field) || isColorList(field)) {
        find(m_colorIndex, "colorIndex");
        return;
    }

    // The triangles live inside the faces and go with them. The next getFaces() reads the lists
    // anew.
    m_faces.reset();
    if (field == m_texCoord)
        observeIn(m_texCoord->getValue(), m_texPoints, "point");
    if (field == m_setTexCoordIndex)
        m_texCoordIndex = m_setTexCoordIndex;
    else if (field == m_texCoord || field == m_texPoints)
        find(m_texCoordIndex, "texCoordIndex");
    else if (field == m_setCoordIndex)
        m_coordIndex = m_setCoordIndex;
    else
        find(m_coordIndex, "coordIndex");
    // Without an index list, the outline is filled through the tesselator, whatever the convex
    // field says.
    if (getPoints().size() > 0 && getIndices().isImplicit())
        m_convex = false;
}

std::vector<AV_IndexedFaceSet2D::Face>& AV_IndexedFaceSet2D::getFaces()
{
    if (!m_faces) {
        // The old faces are gone by now. Their charge must go before readFaces() asks for room, or
        // they would count against their successors.
        m_facesCharge.set(0);
        m_faces = readFaces();
        size_t bytes = m_faces->capacity() * sizeof(Face);
        for (const Face& face : *m_faces)
            bytes += face.vertices.capacity() * sizeof(Vertex) + kHeapBlock;
        m_facesCharge.set(bytes);
    }
    return *m_faces;
}

std::vector<AV_IndexedFaceSet2D::Face> AV_IndexedFaceSet2D::readFaces() const
{
    const AV_Indices indices = getIndices();
    int faceCount = 1;
    // This may count one face too many: the list 0 1 2 end 3 4 5 end counts 3 but gives 2 faces.
    // That is harmless for an upper bound.
    for (int position = 0; position < indices.size(); ++position)
        faceCount += indices[position] == AV_Indices::kEnd ? 1 : 0;
    // A face's list may take up to twice what its corners need, with the heap's own share.
    const size_t most = static_cast<size_t>(faceCount) * (2 * sizeof(Face) + kHeapBlock)
                        + 2 * static_cast<size_t>(indices.size()) * sizeof(Vertex);
    if (!m_facesCharge.mayGrowTo(most))
        return {};
    return readFaces(indices);
}

std::vector<AV_IndexedFaceSet2D::Face> AV_IndexedFaceSet2D::readFaces(const AV_Indices& indices) const
{
    const AV_Points points = getPoints();
    const AV_Points texPoints(m_texPoints);
    const AV_Indices texIndices(m_texCoordIndex, 0);
    // A texture index list shorter than the coordinate list is ignored as a whole, and the point's
    // own index is used instead.
    const bool texIndexed = texIndices.size() >= indices.size();
    const AV_Box box = AV_Box::around(points, indices);

    std::vector<Face> faces;
    for (int position = 0; position < indices.size(); ++position) {
        if (position % kIndicesBetweenLooks == 0 && position > 0 && OS_isInterruptRequested())
            return {}; // The process is about to end.
        // A face is opened by the end mark before it, not by its first corner. Position 0 looks at
        // position -1 and counts on AV_Indices to answer kEnd there, as back() below needs a face.
        if (indices[position - 1] == AV_Indices::kEnd)
            faces.emplace_back();
        const int index = indices[position];
        const std::optional<AV_Vector2> point = points.get(index);
        // End marks and indices without a point are both skipped here. A face may thus end up
        // empty, but it keeps its number, so the colours of later faces do not shift.
        if (!point)
            continue;
        const std::optional<AV_Vector2> given = texPoints.get(texIndexed ? texIndices[position] : index);
        // Given coordinates are turned upside down: a y of 0.25 becomes 0.75.
        const AV_Vector2 texCoord = given ? AV_Vector2{given->x, 1 - given->y} : box.generateTexCoord(*point);
        faces.back().vertices.push_back({position, index, {*point, texCoord}});
    }
    return faces;
}

bool AV_IndexedFaceSet2D::computeBounds(RE_GraphicRenderer& graphics, bool force)
{
    // The one pixel is for smoothed edges, and setMitredBounds() expects it to be included. The
    // result is false as no occluder is ever recorded.
    setMitredBounds(graphics, widen(projectBox(graphics, getIndices()), 1 + getLineMargin(graphics)), force);
    return false;
}

void AV_IndexedFaceSet2D::fill(RE_GraphicRenderer& graphics)
{
    // Triangles suit both the tesselator's output and faces of at most three corners; a single
    // larger convex face switches the whole set to polygons.
    const auto isTriangle = [](const Face& face) { return face.vertices.size() <= 3; };
    draw(graphics,
         !m_convex || std::ranges::all_of(getFaces(), isTriangle) ? RE_Mode::kTriangles : RE_Mode::kPolygon);
}

void AV_IndexedFaceSet2D::draw(RE_GraphicRenderer& graphics, RE_Mode mode)
{
    if (isInvisible())
        return;
    std::vector<Face>& faces = getFaces();
    const Palette palette(*this, static_cast<int>(faces.size()));
    graphics.setSmoothShading(palette.isSmooth());
    // Only convex faces qualify, since drawMesh() cuts them into fans. Textured faces with a
    // colour of their own stay in the loop below, which selects the colour before each face.
    if (mode != RE_Mode::kLineLoop && m_convex
        && (palette.isSmooth() || (m_textured && !palette.coloursFaces()))) {
        drawMesh(graphics, palette);
        graphics.setSmoothShading(false);
        return;
    }
    for (size_t number = 0; number < faces.size(); ++number) {
        Face& face = faces[number];
        if (face.vertices.empty())
            continue;
        palette.selectForFace(graphics, static_cast<int>(number));
        graphics.setMode(mode);
        // Outlines follow the corners as given, even for concave faces, so that the tesselator's
        // inner edges do not show.
        if (m_convex || mode == RE_Mode::kLineLoop) {
            for (const Vertex& vertex : face.vertices) {
                palette.selectForVertex(graphics, vertex);
                AV_addCorner(graphics, vertex.corner, m_textured);
            }
        } else {
            // Colours do not pass through the tesselator: the face takes that of the vertex it ends on.
            palette.selectForVertex(graphics,
                                    getIndices().isImplicit() ? face.vertices.front() : face.vertices.back());
            for (const AV_Corner& corner : face.getTriangles(m_facesCharge))
                AV_addCorner(graphics, corner, m_textured);
        }
        graphics.end();
    }
    // Switched off again so that shapes drawn later are not shaded smoothly by accident.
    graphics.setSmoothShading(false);
}

// Faces whose colour or texel changes across them are filled as one mesh, so that the edges they share are
// painted once, without the seam that two fills that each cover part of a pixel would leave. Where faces
// overlap, the later one shows.
void AV_IndexedFaceSet2D::drawMesh(RE_GraphicRenderer& graphics, const Palette& palette)
{
    graphics.setMode(RE_Mode::kTriangles);
    for (const Face& face : getFaces()) {
        // Corners 0 1 2 3 give the triangles 0 1 2 and 0 2 3; a face with fewer than three corners
        // gives none.
        for (size_t i = 2; i < face.vertices.size(); ++i) {
            for (const Vertex* vertex : {&face.vertices[0], &face.vertices[i - 1], &face.vertices[i]}) {
                // Does nothing unless the shading is smooth, so a face that is only textured keeps
                // the colour already set.
                palette.selectForVertex(graphics, *vertex);
                AV_addCorner(graphics, vertex->corner, m_textured);
            }
        }
    }
    graphics.end();
}

// The inside counts as hit even when just the outline is drawn, as isFilled() is not asked.
bool AV_IndexedFaceSet2D::isHit(const AV_Event& event)
{
    const AV_Vector2 point = event.getLocalPosition();
    const auto isInFan = [point](const std::vector<Vertex>& fan) {
        for (size_t i = 2; i < fan.size(); ++i) {
            if (AV_isInTriangle(point, fan[0].corner.position, fan[i - 1].corner.position,
                                fan[i].corner.position))
                return true;
        }
        return false;
    };
    // The faces are not const here, as a concave one that was never filled is tesselated on the
    // first test.
    return std::ranges::any_of(getFaces(), [&](Face& face) {
        return m_convex ? isInFan(face.vertices) : AV_isInTriangles(point, face.getTriangles(m_facesCharge));
    });
}
