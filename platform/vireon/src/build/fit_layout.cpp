/*
 * Copies a DisplayModel into the solver's flat parameter vector and back, using Layout's offsets.
 * pack and unpack walk the parts in the same order, so a change to one must be mirrored in the
 * other and in Layout. For example, with curveParams 16 and both extras fitted, curves start at
 * 12, crosstalk at 60 and products at 66, and the size is 75.
 */
#include "build/fit_layout.h"

namespace vireon::build {

Eigen::VectorXd pack(const DisplayModel& m, const Layout& layout)
{
    Eigen::VectorXd p(layout.size());
    for (int i = 0; i < 3; ++i)
        p[i] = m.black[i];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p[3 + 3 * r + c] = m.primaries[r][c];
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < layout.curveParams; ++k)
            p[layout.curveStart() + ch * layout.curveParams + k] = m.curves[ch].logValues()[k];
    if (layout.interacting) {
        // Only the six off-diagonal shares are stored, row by row; the diagonal stays 0.
        int k = layout.interactionStart();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c)
                    p[k++] = m.crosstalk[r][c];
    }
    if (layout.lightProducts)
        for (int q = 0; q < 3; ++q)
            for (int c = 0; c < 3; ++c)
                p[layout.productStart() + 3 * q + c] = m.products[q][c];
    return p;
}

DisplayModel unpack(const Eigen::VectorXd& p, const Layout& layout)
{
    // correction is left empty, so an unpacked model carries no residual correction.
    DisplayModel m;
    for (int i = 0; i < 3; ++i)
        m.black[i] = p[i];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.primaries[r][c] = p[3 + 3 * r + c];
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<double> values(static_cast<std::size_t>(layout.curveParams));
        for (int k = 0; k < layout.curveParams; ++k)
            values[k] = p[layout.curveStart() + ch * layout.curveParams + k];
        m.curves[ch].setLogValues(values);
    }
    m.interacting = layout.interacting;
    if (layout.interacting) {
        int k = layout.interactionStart();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c)
                    m.crosstalk[r][c] = p[k++];
    }
    m.lightProducts = layout.lightProducts;
    if (layout.lightProducts)
        for (int q = 0; q < 3; ++q)
            for (int c = 0; c < 3; ++c)
                m.products[q][c] = p[layout.productStart() + 3 * q + c];
    return m;
}

} // namespace vireon::build
