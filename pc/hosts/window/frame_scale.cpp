#include "pc/hosts/window/frame_scale.h"

#include <algorithm>
#include <cmath>

#include "pc/devices/frame.h"

namespace pc {

namespace {

constexpr double kBlockShape = 1.2;
constexpr double kShapeTolerance = 0.05;

}  // namespace

FramePlacement placeFrame(int drawableWidth, int drawableHeight) {
    FramePlacement best;
    const int maxW = drawableWidth / kScreenWidth;
    const int maxH = drawableHeight / kScreenHeight;
    double bestError = 0;
    bool bestNear = false;
    for (int bw = 1; bw <= maxW; ++bw) {
        for (int bh = 1; bh <= maxH; ++bh) {
            const double error = std::abs(static_cast<double>(bh) / bw - kBlockShape) / kBlockShape;
            const bool near = error <= kShapeTolerance + 1e-9;
            const long area = static_cast<long>(bw) * bh;
            const long bestArea = static_cast<long>(best.blockWidth) * best.blockHeight;
            bool better;
            if (best.blockWidth == 0) {
                better = true;
            } else if (near != bestNear) {
                better = near;
            } else if (near) {
                better = area > bestArea || (area == bestArea && error < bestError);
            } else {
                better = error < bestError - 1e-12 ||
                         (std::abs(error - bestError) <= 1e-12 && area > bestArea);
            }
            if (better) {
                best.blockWidth = bw;
                best.blockHeight = bh;
                bestError = error;
                bestNear = near;
            }
        }
    }
    if (best.blockWidth > 0) {
        best.width = kScreenWidth * best.blockWidth;
        best.height = kScreenHeight * best.blockHeight;
    } else {
        best.width = std::max(1, std::min(drawableWidth, drawableHeight * 4 / 3));
        best.height = std::max(1, best.width * 3 / 4);
    }
    best.x = (drawableWidth - best.width) / 2;
    best.y = (drawableHeight - best.height) / 2;
    return best;
}

}  // namespace pc
