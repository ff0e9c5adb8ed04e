#include "curve/print/printer.h"

#include <QDir>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

#include "curve/print/scheduler_call.h"
#include "curve/toolkit/app.h"
#include "curve/toolkit/lifelong.h"
#include "curve/drawing/surface_device.h"

namespace pendara::print {
namespace {

// A polyline of more dots than this goes on the page as an image of the dots
// its segments set, at the page's resolution, under a one-bit mask: a board
// that ran long retraces its figure a hundred times, and as vector points it
// would make a job of many megabytes that prints the very same dots.
constexpr int kVectorPointLimit = 100000;

// The page when there is no printer to ask: nothing is drawn on it.
constexpr int kFallbackDpi = 300;
// The test printer's printable area lies this far inside an A4 sheet.
constexpr double kTestMarginInch = 0.25;

std::string DocumentTitle() {
    const std::string title = toolkit::App::Title();
    return title.empty() ? std::string("Pendara'") : title;
}

QPageLayout A4Layout(double marginPoints) {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(marginPoints, marginPoints, marginPoints, marginPoints), QPageLayout::Point);
}

constexpr const char* kNoPrinter = "既定のプリンタが見つからないため、印刷できません。";
constexpr const char* kCannotSend = "プリンタに送れませんでした。";
constexpr const char* kCannotWrite = "印刷データを書き込めないため、印刷できません。";

std::string WithReason(const char* message, const std::string& reason) {
    return reason.empty() ? std::string(message) : message + ("\n(" + reason + ")");
}

// Why a call to the scheduler came back without an answer.
std::string NoAnswerReason(const std::string& scheduler) {
    const std::string who = scheduler.empty() ? "CUPS" : "CUPS at " + scheduler;
    return who + " did not answer within " + std::to_string(kSchedulerDeadline.count()) + " seconds";
}

// The queue's default medium with its printable area as the margins. Asks
// the scheduler (through Qt's print support): off the GUI thread.
QPageLayout LayoutOfPrinter(const std::string& name) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) return A4Layout(0);
    QPrinter printer(info, QPrinter::HighResolution);
    QPageLayout layout = printer.pageLayout();
    if (!layout.isValid()) return A4Layout(0);
    layout.setMode(QPageLayout::StandardMode);
    layout.setOrientation(QPageLayout::Portrait);
    layout.setUnits(QPageLayout::Point);
    layout.setMargins(layout.minimumMargins());
    return layout;
}

// The document's file. Qt's PDF writer does not look at what its writes
// return, and a file's error is cleared again by a close that succeeds: on
// a full disk the page would go to the printer cut short. This device
// keeps the first failure.
class PageFile final : public QIODevice {
public:
    // file: open for writing.
    explicit PageFile(QFileDevice& file) : file_(file) { QIODevice::open(WriteOnly); }

    // Flushes and closes the file. False, with the system's reason, when
    // any of the document failed to reach it.
    bool Finish(std::string* reason) {
        if (isOpen()) QIODevice::close();
        if (file_.isOpen()) {
            if (!file_.flush()) fail();
            file_.close();
            if (file_.error() != QFileDevice::NoError) fail();
        }
        if (failed_) *reason = failure_.toStdString();
        return !failed_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        const qint64 written = file_.write(data, size);
        if (written != size) fail();
        return written;
    }

private:
    void fail() {
        if (!failed_) failure_ = file_.errorString();
        failed_ = true;
    }

    QFileDevice& file_;
    bool failed_ = false;
    QString failure_;
};

}  // namespace

// What the page is drawn on: sized and resolved once per page.
struct PageSetup {
    bool resolved = false;
    std::string error;  // empty when there is a printer to print on
    int quality = 0;
    int dpi = kFallbackDpi;
    QPageLayout layout = A4Layout(0);
    QSize dots;
    QSizeF twips;
};

// The page as the surface sees it. A painter begins and ends on it for every
// drawing operation (or once per batch); the engine hands everything on to
// the one painter that holds the PDF from the first drawing to EndDoc, so the
// document is not ended by the surface's short painters.
class PageEngine final : public QPaintEngine {
public:
    explicit PageEngine(Printer::Impl& page) : QPaintEngine(AllFeatures), page_(page) {}

    bool begin(QPaintDevice*) override;
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override;
    void drawLines(const QLine* lines, int count) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawPoints(const QPoint* points, int count) override;
    void drawPoints(const QPointF* points, int count) override;
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawRects(const QRect* rects, int count) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawEllipse(const QRect& r) override;
    void drawEllipse(const QRectF& r) override;
    void drawPath(const QPainterPath& path) override;
    void drawTextItem(const QPointF& p, const QTextItem& item) override;
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override;
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) override;
    Type type() const override { return User; }

private:
    QPainter* target() const;
    void drawAsImage(const QPoint* points, int count);
    Printer::Impl& page_;
};

class PageDevice final : public QPaintDevice, public drawing::SurfaceDevice {
public:
    explicit PageDevice(Printer::Impl& page) : page_(page), engine_(page) {}
    ~PageDevice() override = default;

    QPaintEngine* paintEngine() const override { return const_cast<PageEngine*>(&engine_); }
    QPaintDevice* paintDevice() override { return this; }
    double dotsPerTwip() const override;
    QSizeF sizeTwips() const override;
    std::unique_ptr<drawing::DotSink> dotSink(const QRect& box, QRgb colour) override;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    Printer::Impl& page_;
    PageEngine engine_;
};

struct Printer::Impl {
    explicit Impl(Printer& p) : owner(p), device(*this) {}

    const PageSetup& setup();
    // The default printer, and with layout its page, asked off the GUI
    // thread; nullopt with the reason when there is none or no answer
    // came in time.
    std::optional<DefaultPrinter> findPrinter(std::string* error, QPageLayout* layout);
    void beginPage();
    // Ends the surface's painter and the page, finishing the file.
    void endPage();
    void forgetPage();

    Printer& owner;
    PageDevice device;
    PageSetup pageSetup;

    bool qualityKnown = false;
    int quality = 0;
    int lastJobId = 0;

    bool pageBegun = false;
    std::string pageError;
    std::unique_ptr<QFile> file;  // a QTemporaryFile unless the test output is on
    std::unique_ptr<PageFile> output;
    std::unique_ptr<QPdfWriter> writer;
    QPainter target;
    QString pagePath;

    bool testPrinterSet = false;
    std::optional<DefaultPrinter> testPrinter;
    QString testDir;
    int testDocuments = 0;
    std::string lastTestOutput;
};

// ---- the engine ----

bool PageEngine::begin(QPaintDevice*) {
    page_.beginPage();
    return true;
}

QPainter* PageEngine::target() const { return page_.target.isActive() ? &page_.target : nullptr; }

void PageEngine::updateState(const QPaintEngineState& state) {
    QPainter* t = target();
    if (!t) return;
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen) t->setPen(state.pen());
    if (flags & DirtyBrush) t->setBrush(state.brush());
    if (flags & DirtyBrushOrigin) t->setBrushOrigin(state.brushOrigin());
    if (flags & DirtyFont) t->setFont(state.font());
    if (flags & DirtyBackground) t->setBackground(state.backgroundBrush());
    if (flags & DirtyBackgroundMode) t->setBackgroundMode(state.backgroundMode());
    if (flags & DirtyTransform) t->setTransform(state.transform());
    if (flags & DirtyHints) t->setRenderHints(state.renderHints(), true);
    if (flags & DirtyOpacity) t->setOpacity(state.opacity());
    if (flags & DirtyClipEnabled) t->setClipping(state.isClipEnabled());
    if (flags & DirtyClipRegion) t->setClipRegion(state.clipRegion(), state.clipOperation());
    if (flags & DirtyClipPath) t->setClipPath(state.clipPath(), state.clipOperation());
}

void PageEngine::drawLines(const QLine* lines, int count) {
    if (QPainter* t = target()) t->drawLines(lines, count);
}
void PageEngine::drawLines(const QLineF* lines, int count) {
    if (QPainter* t = target()) t->drawLines(lines, count);
}
void PageEngine::drawPoints(const QPoint* points, int count) {
    if (QPainter* t = target()) t->drawPoints(points, count);
}
void PageEngine::drawPoints(const QPointF* points, int count) {
    if (QPainter* t = target()) t->drawPoints(points, count);
}

void PageEngine::drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) {
    QPainter* t = target();
    if (!t) return;
    if (mode != PolylineMode) {
        t->drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        return;
    }
    if (count > kVectorPointLimit && t->transform().isIdentity() && t->pen().isCosmetic()) {
        drawAsImage(points, count);
        return;
    }
    t->drawPolyline(points, count);
}

void PageEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
    QPainter* t = target();
    if (!t) return;
    if (mode == PolylineMode)
        t->drawPolyline(points, count);
    else
        t->drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
}

void PageEngine::drawRects(const QRect* rects, int count) {
    if (QPainter* t = target()) t->drawRects(rects, count);
}
void PageEngine::drawRects(const QRectF* rects, int count) {
    if (QPainter* t = target()) t->drawRects(rects, count);
}
void PageEngine::drawEllipse(const QRect& r) {
    if (QPainter* t = target()) t->drawEllipse(r);
}
void PageEngine::drawEllipse(const QRectF& r) {
    if (QPainter* t = target()) t->drawEllipse(r);
}
void PageEngine::drawPath(const QPainterPath& path) {
    if (QPainter* t = target()) t->drawPath(path);
}
void PageEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
    if (QPainter* t = target()) t->drawTextItem(p, item);
}
void PageEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) {
    if (QPainter* t = target()) t->drawPixmap(r, pm, sr);
}
void PageEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) {
    if (QPainter* t = target()) t->drawImage(r, image, sr, flags);
}
void PageEngine::drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) {
    if (QPainter* t = target()) t->drawTiledPixmap(r, pm, p);
}

// ---- long polylines ----

// A thin curve's mask packs to a quarter of its bits at the very least: with
// more new segments than would fill that as vector lines, the mask is the
// smaller form whatever else comes.
constexpr double kMaskPacking = 4;
// What a vector line costs in the document, per point, once compressed,
// and what a dot of mask costs (its bit, packed, and the colour plane under
// it, which packs to almost nothing).
constexpr double kBytesPerVectorPoint = 5.0;
constexpr int kMaskRows = 512;  // rows of one mask image

// A long polyline on the page: its segments set the dots of a one-bit mask,
// each segment with both its end dots, as a printer of the page's
// resolution sets them; the segments it has not drawn before are kept
// besides, while they are few. At the end the page gets whichever is
// smaller: the mask as images in the pen's colour, or the new segments as
// vector lines (a figure retraced a hundred times still prints every line
// once).
class PageDots final : public drawing::DotSink {
public:
    PageDots(QPainter& target, const QRect& area, QRgb colour)
        : target_(target), area_(area), colour_(colour), words_((area.width() + 63) / 64),
          mask_(static_cast<std::size_t>(words_) * area.height()),
          steps_(static_cast<std::size_t>(area.width()) * area.height()),
          mostVectorBytes_(std::max(4096.0, static_cast<double>(mask_.size()) * 8 / kMaskPacking)) {}

    void Begin(drawing::DeviceDot first, drawing::DeviceDot, std::optional<drawing::DeviceDot>) override { current_ = first; }
    void LineTo(drawing::DeviceDot to) override;
    void Finish() override;

private:
    void Set(int x, int y) {
        x -= area_.left();
        y -= area_.top();
        if (x < 0 || y < 0 || x >= area_.width() || y >= area_.height()) return;
        mask_[static_cast<std::size_t>(y) * words_ + x / 64] |= std::uint64_t{1} << (x % 64);
    }
    void Remember(drawing::DeviceDot a, drawing::DeviceDot b);
    void DrawLines();
    void DrawMask();
    double MaskBytes() const;

    QPainter& target_;
    QRect area_;
    QRgb colour_;
    int words_;
    std::vector<std::uint64_t> mask_;
    // Steps of one dot already drawn: a bit per direction and dot.
    std::vector<std::uint8_t> steps_;
    std::unordered_set<std::uint64_t> longSegments_;
    std::vector<std::pair<drawing::DeviceDot, drawing::DeviceDot>> newSegments_;
    bool keepSegments_ = true;
    double mostVectorBytes_;
    drawing::DeviceDot current_;
};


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

void PageDots::LineTo(drawing::DeviceDot to) {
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

void PageDots::Finish() {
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

// A polyline drawn point by point that grew long: its dots go on the page as
// a long figure's do, as the mask or as its distinct segments.
void PageEngine::drawAsImage(const QPoint* points, int count) {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int i = 0; i < count; ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    const QRect box = QRect(QPoint(left, top), QPoint(right, bottom)).intersected(QRect(QPoint(0, 0), page_.pageSetup.dots));
    if (box.isEmpty()) return;
    PageDots dots(page_.target, box, page_.target.pen().color().rgba());
    dots.Begin(drawing::DeviceDot{points[0].x(), points[0].y()}, drawing::DeviceDot{}, std::nullopt);
    for (int i = 1; i < count; ++i) dots.LineTo(drawing::DeviceDot{points[i].x(), points[i].y()});
    dots.Finish();
}

// ---- the device ----

std::unique_ptr<drawing::DotSink> PageDevice::dotSink(const QRect& box, QRgb colour) {
    page_.beginPage();
    QPainter& t = page_.target;
    // A page that cannot be printed takes the line and draws nothing, as
    // its engine would, without the line being drawn point by point first.
    struct Nowhere final : drawing::DotSink {
        void Begin(drawing::DeviceDot, drawing::DeviceDot, std::optional<drawing::DeviceDot>) override {}
        void LineTo(drawing::DeviceDot) override {}
        void Finish() override {}
    };
    if (!t.isActive()) return std::make_unique<Nowhere>();
    if (!t.transform().isIdentity()) return nullptr;
    const QRect area = box.intersected(QRect(QPoint(0, 0), page_.pageSetup.dots));
    if (area.isEmpty()) return nullptr;
    return std::make_unique<PageDots>(t, area, colour);
}

double PageDevice::dotsPerTwip() const { return page_.setup().dpi / 1440.0; }

QSizeF PageDevice::sizeTwips() const { return page_.setup().twips; }

int PageDevice::metric(PaintDeviceMetric m) const {
    const PageSetup& s = page_.setup();
    switch (m) {
    case PdmWidth:
        return s.dots.width();
    case PdmHeight:
        return s.dots.height();
    case PdmWidthMM:
        return qRound(s.dots.width() * 25.4 / s.dpi);
    case PdmHeightMM:
        return qRound(s.dots.height() * 25.4 / s.dpi);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return s.dpi;
    case PdmDevicePixelRatio:
        return 1;
    default:
        return QPaintDevice::metric(m);
    }
}

// ---- the printer ----

std::optional<DefaultPrinter> Printer::Impl::findPrinter(std::string* error, QPageLayout* layout) {
    if (testPrinterSet) {
        if (layout) *layout = A4Layout(kTestMarginInch * 72);
        return testPrinter;
    }
    struct Found {
        std::optional<DefaultPrinter> printer;
        std::string reason;
        QPageLayout layout;
    };
    const bool wantLayout = layout != nullptr;
    CallResult<Found> call = CallScheduler<Found>(
        [wantLayout](SchedulerCall& c) {
            c.SetScheduler(SchedulerName());
            Found found;
            found.printer = FindDefaultPrinter(&found.reason);
            if (found.printer && wantLayout && !c.Abandoned()) found.layout = LayoutOfPrinter(found.printer->name);
            return found;
        },
        [](Found&) {});
    switch (call.end) {
    case SchedulerCall::End::Answered:
        if (layout) *layout = call.value->layout;
        *error = call.value->reason;
        return call.value->printer;
    case SchedulerCall::End::NoAnswer:
        *error = NoAnswerReason(call.scheduler);
        return std::nullopt;
    case SchedulerCall::End::ProgramEnded:
        break;
    }
    error->clear();
    return std::nullopt;
}

const PageSetup& Printer::Impl::setup() {
    PageSetup& s = pageSetup;
    if (s.resolved) return s;
    s = PageSetup{};
    s.resolved = true;
    std::string reason;
    QPageLayout layout;
    const std::optional<DefaultPrinter> printer = findPrinter(&reason, &layout);
    if (printer) {
        if (!qualityKnown) {
            quality = printer->quality;
            qualityKnown = true;
        }
        s.quality = quality;
        s.dpi = ResolutionForQuality(quality);
        if (s.dpi <= 0) s.dpi = kFallbackDpi;
        s.layout = layout;
    } else {
        s.error = WithReason(kNoPrinter, reason);
    }
    const QRectF paint = s.layout.paintRect(QPageLayout::Point);
    s.twips = paint.size() * 20.0;  // 20 twips to the point
    s.dots = s.layout.paintRectPixels(s.dpi).size();
    return s;
}

void Printer::Impl::beginPage() {
    if (pageBegun) return;
    pageBegun = true;
    const PageSetup& s = setup();
    if (!s.error.empty()) {
        pageError = s.error;
        return;
    }
    if (!testDir.isEmpty()) {
        pagePath = QDir(testDir).filePath(QStringLiteral("print-%1.pdf").arg(testDocuments + 1));
        file = std::make_unique<QFile>(pagePath);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            pageError = kCannotWrite;
            file.reset();
            return;
        }
    } else {
        auto temp = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("pendara-XXXXXX.pdf")));
        if (!temp->open()) {
            pageError = "印刷データを書き込む一時ファイルを作れないため、印刷できません。";
            return;
        }
        pagePath = temp->fileName();
        file = std::move(temp);
    }
    output = std::make_unique<PageFile>(*file);
    writer = std::make_unique<QPdfWriter>(output.get());
    writer->setResolution(s.dpi);
    writer->setPageLayout(s.layout);
    writer->setTitle(QString::fromStdString(DocumentTitle()));
    writer->setCreator(QString::fromStdString(DocumentTitle()));
    if (!target.begin(writer.get())) {
        pageError = kCannotWrite;
        writer.reset();
        return;
    }
    target.setRenderHint(QPainter::Antialiasing, false);
}

void Printer::Impl::endPage() {
    // Detaching ends a painter the surface may still hold (a batch left open).
    owner.AttachDevice(nullptr);
    owner.AttachDevice(&device);
    if (target.isActive() && !target.end() && pageError.empty()) pageError = kCannotWrite;
    writer.reset();
    std::string reason;
    if (output && !output->Finish(&reason) && pageError.empty()) pageError = WithReason(kCannotWrite, reason);
    output.reset();
}

void Printer::Impl::forgetPage() {
    pageBegun = false;
    pageError.clear();
    output.reset();
    file.reset();  // a temporary file goes with it
    pagePath.clear();
    pageSetup = PageSetup{};
    owner.SetCurrentX(0);
    owner.SetCurrentY(0);
}

Printer::Printer() : impl_(std::make_unique<Impl>(*this)) {
    SetForeColor(drawing::RGB(0, 0, 0));
    SetBackColor(drawing::RGB(255, 255, 255));
    AttachDevice(&impl_->device);
}

Printer::~Printer() {
    AttachDevice(nullptr);
    if (impl_->target.isActive()) impl_->target.end();
}

namespace {

// The job, sent off the GUI thread. A job that the scheduler took only after
// the wait had given up is cancelled again: the user was told it failed.
struct Submitted {
    bool sent = false;
    int job = 0;
    std::string reason;
};

Submitted Submit(const std::string& path, const std::string& title, int quality) {
    CallResult<Submitted> call = CallScheduler<Submitted>(
        [path, title, quality](SchedulerCall& c) {
            c.SetScheduler(SchedulerName());
            Submitted s;
            s.sent = SubmitPdf(path, title, quality, &s.reason, &s.job, [&c] { return !c.Abandoned(); });
            return s;
        },
        [](Submitted& late) {
            if (late.sent) CancelJob(late.job);
        });
    switch (call.end) {
    case SchedulerCall::End::Answered:
        return *call.value;
    case SchedulerCall::End::NoAnswer:
        return Submitted{false, 0, NoAnswerReason(call.scheduler)};
    case SchedulerCall::End::ProgramEnded:
        break;
    }
    return Submitted{};
}

}  // namespace

void Printer::EndDoc() {
    Impl& d = *impl_;
    if (!d.pageBegun) return;
    d.endPage();
    std::string error = d.pageError;
    const QString path = d.pagePath;
    const int jobQuality = d.pageSetup.quality;
    if (error.empty() && !toolkit::App::Ended()) {
        if (!d.testDir.isEmpty()) {
            ++d.testDocuments;
            d.lastTestOutput = path.toStdString();
        } else {
            const Submitted s = Submit(path.toStdString(), DocumentTitle(), jobQuality);
            if (s.sent) d.lastJobId = s.job;
            else error = WithReason(kCannotSend, s.reason);
        }
    }
    d.forgetPage();
    // The program ended while it waited for the scheduler: nothing more to say.
    if (toolkit::App::Ended()) throw toolkit::ProgramEnded{};
    if (!error.empty()) throw PrinterError(error);
}

int Printer::PrintQuality() {
    Impl& d = *impl_;
    if (!d.qualityKnown) {
        std::string reason;
        if (const std::optional<DefaultPrinter> printer = d.findPrinter(&reason, nullptr)) {
            d.quality = printer->quality;
            d.qualityKnown = true;
        }
        if (toolkit::App::Ended()) throw toolkit::ProgramEnded{};
    }
    return d.quality;
}

void Printer::SetPrintQuality(int quality) {
    Impl& d = *impl_;
    d.quality = quality;
    d.qualityKnown = true;
    // A page already begun keeps its resolution; the next one is drawn anew.
    if (!d.pageBegun) d.pageSetup = PageSetup{};
}

int Printer::LastJobId() const { return impl_->lastJobId; }

void Printer::SetOutputForTesting(const std::string& dir) { impl_->testDir = QString::fromStdString(dir); }

void Printer::SetDefaultPrinterForTesting(std::optional<DefaultPrinter> printer) {
    impl_->testPrinterSet = true;
    impl_->testPrinter = std::move(printer);
    if (!impl_->pageBegun) impl_->pageSetup = PageSetup{};
}

std::string Printer::LastOutputForTesting() const { return impl_->lastTestOutput; }

void Printer::ResetForTesting() {
    Impl& d = *impl_;
    d.endPage();
    d.forgetPage();
    d.qualityKnown = false;
    d.quality = 0;
    d.lastJobId = 0;
    d.testPrinterSet = false;
    d.testPrinter.reset();
    d.testDir.clear();
    d.testDocuments = 0;
    d.lastTestOutput.clear();
    SetForeColor(drawing::RGB(0, 0, 0));
    SetBackColor(drawing::RGB(255, 255, 255));
    SetFont(drawing::Font{});
    ScaleTwips();
}

Printer& ThePrinter() { return toolkit::Lifelong<Printer>(); }

}  // namespace pendara::print
