// Whether a dialog can be read: every text it shows stands out from what is
// drawn behind it. The text's colour is the one the widget's palette paints
// it with (a style sheet's "color" lands there too); the background is read
// from the dialog's rendered pixels, since a style sheet may paint it
// without touching the palette. And a helper that looks at the next modal
// dialog the tool opens, then closes it.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace readable {

// WCAG's relative luminance and contrast ratio: 1 for one colour on
// itself, 21 for black on white; 4.5 is the bar for body text.
inline double luminance(QColor const& c)
{
    auto channel = [](int v) {
        double const s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double contrast(QColor const& a, QColor const& b)
{
    double const la = luminance(a) + 0.05;
    double const lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

// The colour most pixels of `area` have in `image`: what the text stands on.
inline QColor ground(QImage const& image, QRect const& area)
{
    QHash<QRgb, int> counts;
    QRect const r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

// Enabled text needs 3:1 (large text's bar), disabled text, which is meant
// to look faint, still 1.4:1 so that it does not vanish.
constexpr double enabled_bar = 3.0;
constexpr double disabled_bar = 1.4;

struct reading_t
{
    QString what;
    QColor text;
    QColor back;
    double ratio = 0;
    bool enabled = true;
};

// Every shown text of the dialog with its colours: labels, buttons, fields,
// combo boxes and item views that have rows.
inline QVector<reading_t> readings(QWidget* dialog)
{
    QVector<reading_t> out;
    QImage const image = dialog->grab().toImage();
    double const scale = image.width() / double(std::max(1, dialog->width()));
    auto look = [&](QWidget* w, QWidget* area, QPalette::ColorRole role, QString const& text) {
        if (!area->isVisibleTo(dialog) || area->width() <= 0 || area->height() <= 0)
            return;
        QRect const r(area->mapTo(dialog, QPoint(0, 0)) * scale, area->size() * scale);
        reading_t reading;
        reading.enabled = w->isEnabled();
        reading.text = w->palette().color(reading.enabled ? QPalette::Active : QPalette::Disabled, role);
        reading.back = ground(image, r);
        reading.ratio = contrast(reading.text, reading.back);
        reading.what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
        out << reading;
    };
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty())
                look(w, w, label->foregroundRole(), label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty())
                look(w, w, button->foregroundRole(), button->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            look(w, w, QPalette::Text, edit->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (!combo->isEditable() && !combo->currentText().isEmpty())
                look(w, w, QPalette::ButtonText, combo->currentText());
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (header->model() != nullptr && header->count() > 0)
                look(w, header->viewport(), QPalette::ButtonText,
                     header->model()->headerData(0, header->orientation()).toString());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            QModelIndex const first = view->model() != nullptr ? view->model()->index(0, 0, view->rootIndex())
                                                               : QModelIndex();
            if (first.isValid())
                look(w, view->viewport(), QPalette::Text, first.data().toString());
        }
    }
    return out;
}

// The texts that do not stand out, one line each; empty when all do. A
// dialog with no text at all counts as unreadable.
inline QString unreadable(QWidget* dialog)
{
    QVector<reading_t> const all = readings(dialog);
    if (all.isEmpty())
        return QStringLiteral("no text found in %1").arg(QString::fromLatin1(dialog->metaObject()->className()));
    QStringList faults;
    for (reading_t const& r : all) {
        if (r.ratio < (r.enabled ? enabled_bar : disabled_bar))
            faults << QStringLiteral("%1: %2 on %3, %4:1")
                          .arg(r.what, r.text.name(), r.back.name())
                          .arg(r.ratio, 0, 'f', 2);
    }
    return faults.join(QLatin1Char('\n'));
}

// Looks at the next modal dialog once it is up and has settled (a file
// dialog fills its lists from a thread of its own), then rejects it. The
// caller opens the dialog after this and runs `look` inside its modal loop.
inline void when_modal(std::function<void(QWidget*)> look, std::function<bool(QWidget*)> settled = {})
{
    auto* poll = new QTimer(qApp);
    auto* waited = new QElapsedTimer;
    waited->start();
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, look, settled] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible())
            return;
        if (settled && !settled(dialog) && waited->elapsed() < 10000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        look(dialog);
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
    });
    poll->start();
}

// A file dialog has settled once its file list shows the folder's entries.
inline bool files_listed(QWidget* dialog)
{
    for (auto* view : dialog->findChildren<QAbstractItemView*>(QStringLiteral("listView"))) {
        if (view->model() != nullptr && view->model()->rowCount(view->rootIndex()) > 0)
            return true;
    }
    return false;
}

} // namespace readable
