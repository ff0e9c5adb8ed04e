#include "curve/print/page_dots.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <new>

namespace pendara::print {
namespace {

// A thin curve's mask packs to a quarter of its bits at the very least: with
// more new segments than would fill that as vector lines, the mask is the
// smaller form whatever else comes.
constexpr double kMaskPacking = 4;
// What a vector line costs in the document, per point, once compressed,
// and what a dot of mask costs (its bit, packed, and the colour plane under
// it, which packs to almost nothing).
constexpr double kBytesPerVectorPoint = 5.0;
constexpr int kMaskRows = 512;  // rows of one mask image

}  // namespace

PageDots::PageDots(Page& page, QPainter& target, const QRect& area, QRgb colour)
    : page_(page), target_(target), area_(area), colour_(colour), words_((area.width() + 63) / 64),
      mask_(static_cast<std::size_t>(words_) * area.height()),
      steps_(static_cast<std::size_t>(area.width()) * area.height()),
      mostVectorBytes_(std::max(4096.0, static_cast<double>(mask_.size()) * 8 / kMaskPacking)) {}

void PageDots::Remember(drawing::DeviceDot a, drawing::DeviceDot b) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    const int ax = a.x - area_.left(), ay = a.y - area_.top();
    bool fresh;
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1 && ax >= 0 && ay >= 0 && ax < area_.width() && ay < area_.height()) {
        const int direction = (dy + 1) * 3 + (dx + 1);  // 0..8, 4 (no step) never comes
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (direction > 4 ? direction - 1 : direction));
        std::uint8_t& seen = steps_[static_cast<std::size_t>(ay) * area_.width() + ax];
        fresh = !(seen & bit);
        seen |= bit;
    } else {
        const auto key = [](drawing::DeviceDot d) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(d.x) & 0xffff) << 16 |
                                                  (static_cast<std::uint32_t>(d.y) & 0xffff); };
        fresh = longSegments_.insert(key(a) << 32 | key(b)).second;
    }
    if (!fresh) return;
    newSegments_.emplace_back(a, b);
    if (static_cast<double>(newSegments_.size()) * kBytesPerVectorPoint > mostVectorBytes_) {
        keepSegments_ = false;
        newSegments_ = {};
        longSegments_ = {};
        steps_ = {};
    }
}

// A page that ran out of memory is lost: the rest of the line goes nowhere.
void PageDots::LineTo(drawing::DeviceDot to) {
    if (failed_) return;
    try {
        Step(to);
    } catch (const std::bad_alloc&) {
        failed_ = true;
        page_.OutOfMemory();
    }
}

void PageDots::Finish() {
    if (failed_) return;
    try {
        Draw();
    } catch (const std::bad_alloc&) {
        failed_ = true;
        page_.OutOfMemory();
    }
}

void PageDots::Step(drawing::DeviceDot to) {
    const drawing::DeviceDot from = current_;
    current_ = to;
    if (keepSegments_) Remember(from, to);
    int x0 = from.x, y0 = from.y;
    const int x1 = to.x, y1 = to.y;
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Set(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

double PageDots::MaskBytes() const {
    // Packed, as the document's writer packs it.
    const QByteArray raw(reinterpret_cast<const char*>(mask_.data()), static_cast<qsizetype>(mask_.size() * 8));
    return static_cast<double>(qCompress(raw, 6).size()) + static_cast<double>(area_.width()) * area_.height() * 3 / 1000;
}

void PageDots::Draw() {
    if (keepSegments_) {
        // Points of the vector lines: a chain of segments shares its joints.
        std::size_t points = 0;
        for (std::size_t i = 0; i < newSegments_.size(); ++i)
            points += (i > 0 && newSegments_[i - 1].second == newSegments_[i].first) ? 1 : 2;
        if (static_cast<double>(points) * kBytesPerVectorPoint < MaskBytes()) {
            DrawLines();
            return;
        }
    }
    DrawMask();
}

void PageDots::DrawLines() {
    target_.save();
    target_.setPen(QPen(QColor::fromRgba(colour_), 0));
    target_.setBrush(Qt::NoBrush);
    QPolygon chain;
    auto flush = [&] {
        if (chain.size() >= 2) target_.drawPolyline(chain);
        chain.clear();
    };
    for (const auto& [a, b] : newSegments_) {
        if (chain.isEmpty() || chain.last() != QPoint(a.x, a.y)) {
            flush();
            chain << QPoint(a.x, a.y);
        }
        chain << QPoint(b.x, b.y);
    }
    flush();
    target_.restore();
}

// Every pixel carries the pen's colour and only the dots the segments set
// are opaque: the writer turns that into a constant colour plane, which
// packs to almost nothing, under a one-bit mask. The mask goes on the page
// in bands, so that no band costs much memory, and bands without a dot are
// left out.
void PageDots::DrawMask() {
    const QRgb clear = colour_ & 0x00ffffffu;
    const QRgb ink = colour_ | 0xff000000u;
    target_.save();
    target_.setRenderHint(QPainter::LosslessImageRendering, true);
    const int rows = kMaskRows;
    for (int top = 0; top < area_.height(); top += rows) {
        const int h = std::min(rows, area_.height() - top);
        int first = INT_MAX, last = -1;  // the band's dots lie in these words
        for (int y = top; y < top + h; ++y)
            for (int w = 0; w < words_; ++w)
                if (mask_[static_cast<std::size_t>(y) * words_ + w]) {
                    first = std::min(first, w);
                    last = std::max(last, w);
                }
        if (last < 0) continue;
        const int left = first * 64, width = std::min(area_.width(), (last + 1) * 64) - left;
        QImage band(width, h, QImage::Format_ARGB32);
        band.fill(clear);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(band.scanLine(y));
            const std::uint64_t* bits = &mask_[static_cast<std::size_t>(top + y) * words_];
            for (int w = first; w <= last; ++w)
                for (std::uint64_t word = bits[w]; word; word &= word - 1) {
                    const int x = w * 64 + std::countr_zero(word) - left;
                    if (x < width) line[x] = ink;
                }
        }
        target_.drawImage(QPoint(area_.left() + left, area_.top() + top), band);
    }
    target_.restore();
}

}  // namespace pendara::print
