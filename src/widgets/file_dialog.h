#pragma once

#include <QString>

class QWidget;

// The save dialog a page opens (Qt's own where the desktop offers none).
// It stands over the page's window and is modal, but it is not the page's
// child: a child takes the page's style sheet, and a dark page's light text
// then lands on the dialog's white lists and fields. The file name chosen,
// or an empty text when the dialog was cancelled.
QString ask_save_file_name(QWidget* opener, QString const& caption, QString const& proposed, QString const& filter);

// The name a page writes for a name the user chose: its last suffix made
// `suffix` (lower case), or `suffix` added where it has none ("chart" and
// "chart.png" become "chart.pdf"). Only the file-name part changes.
QString file_name_with_suffix(QString const& chosen, QString const& suffix);

// Asks before a page writes over `path` when that is not the name the save
// dialog asked about (the page gave it its suffix): true when no such file
// is there or the user chose to replace it. "No" is the default button.
bool may_replace_file(QWidget* opener, QString const& path);
