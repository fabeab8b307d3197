// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <functional>

class QColor;
class QFont;
class QPagedPaintDevice;

namespace printing {

// Prints text as one job on device: on the device's whole printable page (no
// margins of our own, no header, footer or page number), each paragraph
// wrapped at the page width, in font and colour, on as many pages as it takes.
// Paragraphs end at CR LF, CR or LF; a break at the very end starts no further
// one. An empty text prints one blank page. Returns the number of pages.
// Throws PlatformError when the device refuses the job or a page; a printer's
// job is then aborted where its engine can abort (Windows); Qt's PDF and CUPS
// engines cannot, and finish the pages drawn so far.
//
// pageDone, when given, is called each time a page is full, with the number of
// pages done, before the next one is started: the caller may return to the event
// loop there. Returning false ends the job cleanly after those pages (the pages
// drawn so far are finished, or discarded where the engine can abort a job);
// the count of pages done is returned.
using PageDone = std::function<bool(int pagesDone)>;
int printText(QPagedPaintDevice& device, QStringView text, const QFont& font, const QColor& color,
              const PageDone& pageDone = {});

namespace detail {
// printText with every line through Qt's text layout, none drawn straight from
// the glyph table: what the direct path is compared with.
int printTextLaidOut(QPagedPaintDevice& device, QStringView text, const QFont& font,
                     const QColor& color, const PageDone& pageDone = {});
} // namespace detail

} // namespace printing
