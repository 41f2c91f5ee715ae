#include "info/log_view.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

// The newest part of `text` of at most `limit` characters, from a line
// start where one falls inside it.
void keep_newest(QString& text, int limit)
{
    if (text.size() <= limit)
        return;
    int from = text.size() - limit;
    int const line_end = text.indexOf(QLatin1Char('\n'), from - 1);
    if (line_end >= 0 && line_end + 1 < text.size())
        from = line_end + 1;
    text.remove(0, from);
}

} // namespace

LogView::LogView(QTextBrowser& browser)
    : QObject(&browser)
    , browser(browser)
{
    flush_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; batches are never closer
    // than the interval.
    flush_timer.setTimerType(Qt::PreciseTimer);
    flush_timer.setInterval(flush_interval_ms);
    connect(&flush_timer, &QTimer::timeout, this, [this] { flush_lines(); });
    // A view at its end stays there while its text grows, is laid out (the
    // browser lays a long text out in steps) or the panel is resized or
    // first shown; one the user scrolled back stays where it was put.
    QScrollBar* bar = browser.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { following = value == bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (following)
            bar->setValue(maximum);
    });
}

QString LogView::for_display(QString const& text)
{
    int const size = text.size();
    bool too_long = false;
    for (int start = 0; start <= size && !too_long;) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = size;
        too_long = end - start > max_line_chars;
        start = end + 1;
    }
    if (!too_long)
        return text;

    QString shown;
    shown.reserve(std::min(size, max_chars));
    for (int start = 0; start <= size;) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = size;
        if (end - start > max_line_chars) {
            int cut = max_line_chars;
            // Never half of a character outside the basic plane.
            if (text.at(start + cut - 1).isHighSurrogate())
                --cut;
            shown.append(QStringView(text).mid(start, cut));
            shown.append(QChar(0x2026));
        } else {
            shown.append(QStringView(text).mid(start, end - start));
        }
        if (end < size)
            shown.append(QLatin1Char('\n'));
        start = end + 1;
    }
    return shown;
}

void LogView::add_line(QString const& text)
{
    QString shown = for_display(text);
    pending_chars += shown.size() + 1;
    pending.append(std::move(shown));
    // What would not fit in the view is not kept waiting either.
    while (pending_chars > max_chars && pending.size() > 1) {
        pending_chars -= pending.first().size() + 1;
        pending.removeFirst();
    }
    if (!flush_timer.isActive())
        flush_timer.start();
}

void LogView::flush_lines()
{
    flush_timer.stop();
    if (pending.isEmpty())
        return;
    QString text = pending.join(QLatin1Char('\n'));
    pending.clear();
    pending_chars = 0;
    keep_newest(text, max_chars);

    QScrollBar* bar = browser.verticalScrollBar();
    bool const at_end = bar->value() == bar->maximum();
    QTextDocument* document = browser.document();
    // A reader who scrolled back looks at a paragraph that the trimming
    // below moves up by as much text as it takes away: noted by its place
    // in the text and how far down into it the view begins, it is put back
    // where it was.
    QTextBlock const seen = at_end ? QTextBlock() : browser.cursorForPosition(QPoint(0, 0)).block();
    int const seen_at = seen.isValid() ? seen.position() : 0;
    qreal const seen_into = seen.isValid() ? bar->value() - top_of(seen) : 0.0;
    int removed = 0;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    // Whole paragraphs go, the oldest first, until the newest max_chars
    // characters remain (the count includes the document's own last
    // paragraph end).
    int const excess = document->characterCount() - 1 - max_chars;
    if (excess > 0) {
        const QTextBlock last_gone = document->findBlock(excess - 1);
        const QTextBlock first_kept = last_gone.next();
        cursor.setPosition(0);
        cursor.setPosition(first_kept.isValid() ? first_kept.position() : excess, QTextCursor::KeepAnchor);
        removed = cursor.selectionEnd();
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    if (at_end)
        bar->setValue(bar->maximum());
    else if (seen.isValid() && removed > 0)
        hold_at(seen_at - removed, seen_into);
}

qreal LogView::top_of(QTextBlock const& block) const
{
    return browser.document()->documentLayout()->blockBoundingRect(block).top();
}

void LogView::hold_at(int position, qreal into)
{
    QScrollBar* bar = browser.verticalScrollBar();
    // Its paragraph went too: the view stops at the top, at the oldest
    // line still kept.
    int const value = position < 0 ? 0 : qRound(top_of(browser.document()->findBlock(position)) + into);
    bar->setValue(value);
}

void LogView::show_history(QString const& text)
{
    flush_timer.stop();
    pending.clear();
    pending_chars = 0;
    QString shown = for_display(text);
    keep_newest(shown, max_chars);
    // Opened at its newest line, like a terminal: read from the top, a log
    // that keeps coming looks new where it is minutes old.
    browser.setPlainText(shown);
    // The cursor goes there too; it scrolls only as far as its line, short
    // of the page's margin, so the view is put at its very end after it.
    browser.moveCursor(QTextCursor::End);
    following = true;
    QScrollBar* bar = browser.verticalScrollBar();
    bar->setValue(bar->maximum());
}

void LogView::clear_lines()
{
    flush_timer.stop();
    pending.clear();
    pending_chars = 0;
    following = true;
    browser.clear();
}
