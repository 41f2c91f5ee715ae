#include "motion/control_column.h"

#include "widgets/caption_elider.h"
#include "widgets/scroll_bar_style.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>

namespace {

// What the form gave a watched row or button, kept where it is raised.
char const* const form_minimum = "orx_form_minimum_size";
char const* const form_width = "orx_form_minimum_width";
char const* const form_fixed = "orx_form_fixed_width";
char const* const captions = "orx_keeps_captions";

} // namespace

ControlColumn::ControlColumn(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page's own background shows through: no light viewport.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    // The same slim dark bar as the information page's.
    verticalScrollBar()->setStyleSheet(slim_scroll_bar_style());
}

void ControlColumn::set_column(QWidget* column)
{
    setWidget(column);
    column->setAutoFillBackground(false);
    column->installEventFilter(this);
    // Wider than the column can grow only shows an empty strip.
    setMaximumWidth(std::min(QWIDGETSIZE_MAX, column->maximumWidth() + bar_width()));
    updateGeometry();
}

// The minimums are raised only once the row shows: asking for size hints
// earlier would fix some (a combo box's) before the captions are set.
void ControlColumn::keep_whole(QWidget* row)
{
    row->setProperty(form_minimum, row->minimumSize());
    row->installEventFilter(this);
}

void ControlColumn::keep_captions(QWidget* row)
{
    for (QAbstractButton* button : row->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        button->setProperty(form_width, button->minimumWidth());
        button->setProperty(form_fixed, button->minimumWidth() == button->maximumWidth());
    }
    // A caption's change reaches the row as a layout request.
    row->setProperty(captions, true);
    row->installEventFilter(this);
}

void ControlColumn::elide_captions()
{
    if (widget() == nullptr)
        return;
    auto* elider = new CaptionElider(this);
    for (QLabel* label : widget()->findChildren<QLabel*>())
        elider->watch(label);
}

void ControlColumn::raise_minimum(QWidget* row)
{
    // The buttons first: their widths make the row's minimum.
    if (row->property(captions).isValid()) {
        for (QAbstractButton* button : row->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            QVariant const width = button->property(form_width);
            if (!width.isValid())
                continue;
            int const wanted = qMax(width.toInt(), button->sizeHint().width());
            // A button the form gave one width keeps one width, its caption's.
            if (button->property(form_fixed).toBool()) {
                if (button->minimumWidth() != wanted || button->maximumWidth() != wanted)
                    button->setFixedWidth(wanted);
                continue;
            }
            int const needed = qMin(wanted, button->maximumWidth());
            if (button->minimumWidth() != needed)
                button->setMinimumWidth(needed);
        }
    }
    QVariant const minimum = row->property(form_minimum);
    if (minimum.isValid()) {
        QSize const needed = minimum.toSize().expandedTo(row->minimumSizeHint()).boundedTo(row->maximumSize());
        if (row->minimumSize() != needed)
            row->setMinimumSize(needed);
    }
}

int ControlColumn::bar_width() const
{
    // The bar's width is reserved whether it shows or not, so that its
    // appearing never narrows the column below what it needs.
    return verticalScrollBar()->sizeHint().width();
}

QSize ControlColumn::minimumSizeHint() const
{
    QWidget const* column = widget();
    if (column == nullptr)
        return QScrollArea::minimumSizeHint();
    // Tall enough for the bar's handle; the column scrolls below that.
    return {column->minimumSizeHint().width() + bar_width(), 100};
}

QSize ControlColumn::sizeHint() const
{
    QWidget const* column = widget();
    if (column == nullptr)
        return QScrollArea::sizeHint();
    return {column->minimumSizeHint().width() + bar_width(), column->sizeHint().height()};
}

bool ControlColumn::eventFilter(QObject* watched, QEvent* event)
{
    // A layout request follows any change of the contents' needs; the first
    // showing, after the style sheets have set the fonts, may come without one.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        if (watched == widget())
            updateGeometry(); // the column's needs changed: so do the area's
        else if (watched->isWidgetType())
            raise_minimum(static_cast<QWidget*>(watched));
    }
    return QScrollArea::eventFilter(watched, event);
}
