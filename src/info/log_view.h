#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QTextBlock;
class QTextBrowser;

// The information page's view of one actuator's log, in a text browser of
// the page's form. An actuator may log faster than anyone can read and in
// lines of any length, and a text browser pays for every insert and lays
// out its whole text again whenever its oldest part goes: so texts wait and
// are added together at most every flush_interval_ms, each line is shown at
// most max_line_chars long, and the view keeps only the newest max_chars
// characters, which it lays out in a few tens of milliseconds; a reader who
// scrolled back keeps the lines in view while the oldest go. (The actuator
// thread keeps more of the log; the view shows its newest part.) Everything
// is shown as plain text, never read as markup (which could hide text or
// reference files).
class LogView : public QObject
{
public:
    static constexpr int flush_interval_ms = 100;
    // About a thousand lines of a usual log.
    static constexpr int max_chars = 64 * 1024;
    static constexpr int max_line_chars = 2000;

    // The view fills `browser` and lives as long as it.
    explicit LogView(QTextBrowser& browser);

    // One log text as a new paragraph, shown at the next flush.
    void add_line(QString const& text);
    // The whole text (an actuator's stored log) in place of the view, at
    // once, scrolled to its newest line; what waited is dropped.
    void show_history(QString const& text);
    // Empties the view and drops what waits.
    void clear_lines();
    // Adds what waits now.
    void flush_lines();

    // The text as shown: every line longer than max_line_chars cut there
    // and marked with an ellipsis.
    static QString for_display(QString const& text);

private:
    // Where a paragraph begins, in the view's pixels.
    qreal top_of(QTextBlock const& block) const;
    // Puts the view's top `into` pixels below the beginning of the
    // paragraph at `position`; at the top when that went.
    void hold_at(int position, qreal into);

    QTextBrowser& browser;
    QTimer flush_timer;
    QStringList pending;
    int pending_chars = 0;
    // The view is at its end and keeps to it.
    bool following = true;
};
