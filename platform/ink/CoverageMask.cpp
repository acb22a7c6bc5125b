/*
 * Rasterises polygons in two passes that meet in `area_`. add() maps the corners and hands the
 * edges to line(), by way of edge() when they leave the mask's width; line() stores signed height
 * changes where they happen and widens the touched bounds. fillInto() then sums each row from the
 * left, blends the colour and zeroes what it read. Polygons added between two fills share one
 * coverage, and since nothing is locked, one mask serves one thread at a time.
 */
#include "platform/ink/CoverageMask.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace pf::ink {
namespace {

// Each channel of `x` times a / 255, rounded, two channels at a time (as Qt blends).
QRgb byteMul(QRgb x, uint a) {
    uint t = (x & 0xff00ff) * a;
    // Adding t / 256 and a half before dividing by 256 stands in for a division by 255: 200 times
    // 128 is 25600, plus 100 plus 128 is 25828, which gives 100.
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

} // namespace

// Two spare columns take what an edge on the right side writes: at x = width_, line() touches
// columns width_ and width_ + 1. The bounds start inverted, so a negative bottom_ means nothing
// was added.
CoverageMask::CoverageMask(QSize size)
    : width_(size.width()), height_(size.height()),
      area_(std::size_t(width_ + 2) * std::size_t(height_), 0.0f), top_(INT_MAX), bottom_(-1),
      left_(INT_MAX), right_(-1) {}

void CoverageMask::add(std::span<const QPointF> polygon, qreal scale, QPointF offset) {
    if (polygon.size() < 2)
        return;
    const auto sx = float(offset.x()), sy = float(offset.y()), s = float(scale);
    const auto w = float(width_);
    const QPointF& last = polygon.back();
    // Starting from the last corner makes the first edge the closing one.
    float px = float(last.x()) * s + sx, py = float(last.y()) * s + sy;
    for (const QPointF& p : polygon) {
        const float x = float(p.x()) * s + sx, y = float(p.y()) * s + sy;
        if (px >= 0 && px <= w && x >= 0 && x <= w) {
            line(px, py, x, y);
        } else {
            edge(px, py, x, y);
        }
        px = x;
        py = y;
    }
}

void CoverageMask::edge(float x0, float y0, float x1, float y1) {
    // Beyond the left or right side an edge counts as running along that side: what it adds
    // to the rows it spans then reaches the same pixels.
    const auto w = float(width_);
    // An edge from x = -10 to 30 is cut at 0.25: its first quarter runs along x = 0 and the rest
    // is drawn as it is.
    float cut[2];
    int cuts = 0;
    if ((x0 < 0) != (x1 < 0))
        cut[cuts++] = -x0 / (x1 - x0);
    if ((x0 > w) != (x1 > w))
        cut[cuts++] = (w - x0) / (x1 - x0);
    // An edge going left meets the right side first, so the cuts are put in the order of travel.
    if (cuts == 2 && cut[0] > cut[1])
        std::swap(cut[0], cut[1]);
    float fromX = x0, fromY = y0;
    for (int i = 0; i < cuts; ++i) {
        const float x = x0 + cut[i] * (x1 - x0), y = y0 + cut[i] * (y1 - y0);
        line(std::clamp(fromX, 0.0f, w), fromY, std::clamp(x, 0.0f, w), y);
        fromX = x;
        fromY = y;
    }
    line(std::clamp(fromX, 0.0f, w), fromY, std::clamp(x1, 0.0f, w), y1);
}

void CoverageMask::line(float x0, float y0, float x1, float y1) {
    float dir = 1;
    // Edges are walked downwards; dir keeps the original direction, so opposite edges cancel in
    // the row sums.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const float top = std::max(y0, 0.0f), bottom = std::min(y1, float(height_));
    if (!(y1 - y0 > 1e-9f) || !(top < bottom)) // level, outside, or not a number
        return;
    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0 + (top - y0) * dxdy;
    const int first = int(top), end = int(std::ceil(bottom));
    top_ = std::min(top_, first);
    bottom_ = std::max(bottom_, end - 1);
    // The columns it reaches, with a pixel to spare for rounding on the way.
    const float xBottom = x0 + (bottom - y0) * dxdy;
    const float w = float(width_);
    left_ = std::min(left_, std::max(int(std::max(std::min(x, xBottom), 0.0f)) - 1, 0));
    right_ = std::max(right_, std::min(int(std::min(std::max(x, xBottom), w)) + 2, width_ + 1));
    const int stride = width_ + 2;
    float* row = &area_[std::size_t(first) * std::size_t(stride)];
    float rowTop = top;
    for (int y = first; y < end; ++y, row += stride) {
        const float rowBottom = std::min(float(y + 1), bottom);
        const float dy = rowBottom - rowTop;
        const float next = x + dxdy * dy;
        const float d = dy * dir;
        // Rounding may carry a step a hair past the sides it was held to.
        const float a = std::max(std::min(x, next), 0.0f);
        const float b = std::min(std::max(x, next), w);
        const int ai = int(a);
        const auto aFloor = float(ai);
        if (b <= aFloor + 1) {
            // Within one pixel: split by where the middle of the step falls.
            const float mid = 0.5f * (x + next) - aFloor;
            row[ai] += d - d * mid;
            row[ai + 1] += d * mid;
        } else {
            // A full-height step from x = 0.5 to 2.5 writes 0.0625, 0.4375, 0.4375 and 0.0625, for
            // running sums of 0.0625, 0.5, 0.9375 and 1. The shares must add up to d, or a faint
            // streak would run on to the right.
            const int bi = int(std::ceil(b));
            const float s = 1.0f / (b - a);
            const float aFrac = a - aFloor;
            const float a0 = 0.5f * s * (1 - aFrac) * (1 - aFrac);
            const float bFrac = b - float(bi) + 1;
            const float am = 0.5f * s * bFrac * bFrac;
            row[ai] += d * a0;
            if (bi == ai + 2) {
                row[ai + 1] += d * (1 - a0 - am);
            } else {
                const float a1 = s * (1.5f - aFrac);
                row[ai + 1] += d * (a1 - a0);
                for (int xi = ai + 2; xi < bi - 1; ++xi)
                    row[xi] += d * s;
                const float a2 = a1 + float(bi - ai - 3) * s;
                row[bi - 1] += d * (1 - a2 - am);
            }
            row[bi] += d * am;
        }
        x = next;
        rowTop = rowBottom;
    }
}

void CoverageMask::fillInto(QImage& image, QRgb premultiplied, const QRect& clip) {
    if (bottom_ < 0)
        return;
    const int stride = width_ + 2;
    const int from = std::max(left_, 0), to = std::min(right_, stride - 1);
    const QRect inside = clip & QRect(0, 0, std::min(width_, image.width()), image.height());
    const int shownFrom = std::max(from, inside.left()), shownTo = std::min(to, inside.right());
    const auto opaque = qAlpha(premultiplied) == 255;
    for (int y = top_; y <= bottom_; ++y) {
        float* row = &area_[std::size_t(y) * std::size_t(stride)];
        // Rows outside the clip are zeroed too, or their values would leak into the next fill.
        if (y < inside.top() || y > inside.bottom() || shownFrom > shownTo) {
            std::fill(row + from, row + to + 1, 0.0f);
            continue;
        }
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        // What lies left of the clip still adds to the coverage within it.
        float sum = 0;
        for (int x = from; x < shownFrom; ++x) {
            sum += row[x];
            row[x] = 0;
        }
        for (int x = shownFrom; x <= shownTo; ++x) {
            sum += row[x];
            row[x] = 0;
            // The sum is negative for one direction of winding and passes 1 where outlines
            // overlap; the cap keeps such pixels at plain full coverage.
            const float coverage = std::min(std::abs(sum), 1.0f);
            const auto c = uint(coverage * 255.0f + 0.5f);
            if (c == 0)
                continue;
            if (c == 255 && opaque) {
                pixels[x] = premultiplied;
                continue;
            }
            const QRgb src = c == 255 ? premultiplied : byteMul(premultiplied, c);
            // No premultiplied channel exceeds its alpha, so each sum stays within 255 and none
            // carries into the next channel.
            pixels[x] = src + byteMul(pixels[x], 255 - qAlpha(src));
        }
        std::fill(row + shownTo + 1, row + to + 1, 0.0f);
    }
    top_ = left_ = INT_MAX;
    bottom_ = right_ = -1;
}

} // namespace pf::ink
