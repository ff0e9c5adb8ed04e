#pragma once
// The page being drawn, as its device and paint engine see it: its size and
// resolution, fixed once per page, and the painter that holds the document
// from the page's first drawing to its end.

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QSize>
#include <QSizeF>
#include <string>

namespace pendara::print {

// The page when there is no printer to ask: nothing is drawn on it.
inline constexpr int kFallbackDpi = 300;

inline QPageLayout A4Layout(double marginPoints) {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(marginPoints, marginPoints, marginPoints, marginPoints), QPageLayout::Point);
}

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

class Page {
public:
    // The page's size and resolution, resolved at the first question.
    virtual const PageSetup& Setup() = 0;
    // Begins the page unless it has begun.
    virtual void BeginPage() = 0;
    // The document's painter while the page can be drawn on, else null.
    virtual QPainter* Drawing() = 0;
    // A drawing operation ran out of memory: the page cannot be printed.
    virtual void OutOfMemory() = 0;

protected:
    ~Page() = default;
};

}  // namespace pendara::print
