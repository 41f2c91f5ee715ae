#include "widgets/notify_window.h"

#include "widgets/notify_manager.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
QPixmap iconPixmap(QPixmap const& source)
{
    if (source.isNull())
        return source;
    return source.scaled(32, 32, Qt::KeepAspectRatio, Qt::FastTransformation);
}
} // namespace

NotifyWindow::NotifyWindow(NotifyManager* manager_, QWidget* parent)
    : ArrangedWindow(manager_, parent)
{
    background_frame = new QFrame(this);
    background_frame->move(3, 3);
    background_frame->resize(width() - 6, height() - 6);
    background_frame->setObjectName(QStringLiteral("notify-background"));

    // The title runs across the top up to the close button, with room for a
    // whole address ("255.255.255.255"): the address is what tells the
    // actuators apart. The icon sits beside the body below it. Title and
    // body wrap, and the toast grows as high as they need.
    auto* main_layout = new QVBoxLayout(background_frame);
    main_layout->setContentsMargins(8, 4, 4, 4);
    main_layout->setSpacing(2);
    title_label = new QLabel(background_frame);
    title_label->setObjectName(QStringLiteral("notify-title"));
    title_label->setWordWrap(true);
    // The close button sits over the title's right end
    title_label->setContentsMargins(0, 0, 24 - main_layout->contentsMargins().right() + 2, 0);
    // and reaches down to the title's second line: the body starts below it.
    title_label->setMinimumHeight(24 - main_layout->contentsMargins().top());
    main_layout->addWidget(title_label);

    auto* body_row = new QHBoxLayout;
    body_row->setSpacing(6);
    icon_label = new QLabel(background_frame);
    icon_label->setFixedSize(32, 32);
    icon_label->setAlignment(Qt::AlignCenter);
    icon_label->setWordWrap(true);
    body_row->addWidget(icon_label, 0, Qt::AlignTop);
    body_label = new QLabel(background_frame);
    body_label->setObjectName(QStringLiteral("notify-body"));
    body_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body_label->setWordWrap(true);
    body_row->addWidget(body_label, 1);
    main_layout->addLayout(body_row, 1);

    close_btn = new QPushButton(QStringLiteral("×"), background_frame);
    close_btn->setObjectName(QStringLiteral("notify-close-btn"));
    close_btn->setFixedSize(24, 24);
    close_btn->move(background_frame->width() - 24, 0);
    connect(close_btn, &QPushButton::clicked, this, &QObject::deleteLater);

    if (manager)
        setStyleSheet(manager->styleSheet(QStringLiteral("default")));

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(5);
    background_frame->setGraphicsEffect(shadow);

    connect(this, &ArrangedWindow::visibleChanged, this, &NotifyWindow::handleVisibleChanged);
}

NotifyWindow::~NotifyWindow() = default;

void NotifyWindow::handleVisibleChanged(bool visible)
{
    if (!visible) {
        deleteLater();
        return;
    }
    int display_time = 0;
    if (data_map.contains(QStringLiteral("displayTime")))
        display_time = data_map.value(QStringLiteral("displayTime")).toInt();
    else if (manager)
        display_time = manager->displayTime();
    // A negative time means as little as zero: the toast leaves at once.
    display_time = std::max(0, display_time);
    QTimer::singleShot(display_time, this, [this] { showArranged(0); });
}

QString NotifyWindow::fitBody(QString const& text, QSize const& label_size, QSize const& text_size)
{
    int const n = text.size();
    if (n == 0)
        return text;
    if (text_size.width() <= 0 || text_size.height() <= 0)
        return text;
    int const per_line = static_cast<int>(std::floor(static_cast<double>(n) * label_size.width() / text_size.width()));
    int const lines = label_size.height() / text_size.height();
    int const capacity = per_line * lines;
    // A label too small for a single character shows the text as the label
    // clips it rather than a lone ellipsis.
    if (capacity <= 0)
        return text;
    if (n >= capacity)
        return text.left(capacity - 1) + QChar(0x2026);
    return text;
}

void NotifyWindow::setData(QVariantMap const& data)
{
    data_map = data;

    const QVariant icon = data_map.value(QStringLiteral("icon"));
    QPixmap pixmap;
    if (icon.userType() == QMetaType::QPixmap)
        pixmap = icon.value<QPixmap>();
    else if (icon.userType() == QMetaType::QString)
        pixmap = QPixmap(icon.toString());
    else if (manager)
        pixmap = QPixmap(manager->defaultIcon());
    icon_label->setPixmap(iconPixmap(pixmap));

    // The look first: the texts are measured in the fonts they will show in.
    if (data_map.contains(QStringLiteral("styleSheet")))
        setStyleSheet(data_map.value(QStringLiteral("styleSheet")).toString());
    else if (data_map.contains(QStringLiteral("theme")) && manager)
        setStyleSheet(manager->styleSheet(data_map.value(QStringLiteral("theme")).toString()));
    title_label->ensurePolished();
    body_label->ensurePolished();

    // Both texts whole, wrapped, in a toast as high as they need.
    const QString title = data_map.value(QStringLiteral("title")).toString();
    const QString body = data_map.value(QStringLiteral("body")).toString();
    title_label->setText(title);
    body_label->setText(body);
    growToFit();

    // Only what cannot be shown so is cut, and shows whole as a tooltip: a
    // word longer than a line, or a body higher than the screen allows.
    const QFontMetrics title_metrics(title_label->font());
    int const title_room = title_label->contentsRect().width();
    auto wrapped = [](QFontMetrics const& metrics, int width, QString const& text) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    };
    if (title_room > 0 && wrapped(title_metrics, title_room, title).width() > title_room) {
        title_label->setText(title_metrics.elidedText(title, Qt::ElideRight, title_room));
        title_label->setToolTip(title);
    } else {
        title_label->setToolTip(QString());
    }

    const QFontMetrics metrics(body_label->font());
    const QSize text_size(metrics.horizontalAdvance(body), metrics.height());
    int const width = body_label->width();
    int const height = body_label->height();
    auto fits = [&](QString const& text) {
        QRect const needed = wrapped(metrics, width, text);
        return needed.height() <= height && needed.width() <= width;
    };
    QString shown = body;
    if (width > 0 && height >= metrics.height() && !fits(body)) {
        shown = fitBody(body, body_label->size(), text_size);
        // Wrapping at word boundaries fits fewer characters than the
        // estimate: shorten further rather than show half a line.
        while (shown.size() > 1 && !fits(shown)) {
            const QString kept = shown.endsWith(QChar(0x2026)) ? shown.left(shown.size() - 2)
                                                               : shown.left(shown.size() - 1);
            shown = kept.trimmed() + QChar(0x2026);
        }
    }
    body_label->setText(shown);
    body_label->setToolTip(shown == body ? QString() : body);
}

void NotifyWindow::growToFit()
{
    QLayout* layout = background_frame->layout();
    // The texts just changed: every nested layout forgets the heights it
    // remembered (activating does that) before the new one is asked for.
    layout->invalidate();
    layout->activate();
    int const frame_width = background_frame->width();
    int const needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(frame_width)
                                                   : layout->totalSizeHint().height();
    int wanted = needed + 6; // the shadow's margin
    if (manager) {
        int const slot = manager->notifyWndSize().height();
        wanted = std::max(slot, std::min(wanted, manager->tallestToast()));
    }
    if (wanted != height()) {
        setFixedHeight(wanted);
        background_frame->resize(frame_width, wanted - 6);
        // Placed in its slot with its first height, just before: the slot's
        // bottom stays where it was.
        if (manager && arrangedSlot() >= 1)
            move(slotTarget());
    }
    layout->activate();
}

QVariantMap NotifyWindow::data() const
{
    return data_map;
}

NotifyCountWindow::NotifyCountWindow(NotifyManager* manager_, QWidget* parent)
    : ArrangedWindow(manager_, parent)
{
    // The counter never takes a click away from the window under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    icon_label = new QLabel(this);
    icon_label->setFixedSize(40, 40);
    icon_label->setAlignment(Qt::AlignCenter);
    count_label = new QLabel(this);
    count_label->setObjectName(QStringLiteral("notify-count"));
    count_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon_label);
    layout->addWidget(count_label);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(5);
    setGraphicsEffect(shadow);

    setStyleSheet(QStringLiteral("#notify-count {font: 20px Verdana;color: #dd424d;}"));

    if (manager)
        icon_label->setPixmap(iconPixmap(QPixmap(manager->defaultIcon())));

    pulse = new QPropertyAnimation(this, "windowOpacity", this);
    pulse->setStartValue(1.0);
    pulse->setKeyValueAt(0.25, 0.1);
    pulse->setKeyValueAt(0.5, 1.0);
    pulse->setEndValue(1.0);
    pulse->setDuration(2000);
    pulse->setLoopCount(-1);
    connect(this, &ArrangedWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            pulse->start();
        else
            pulse->stop();
    });
}

NotifyCountWindow::~NotifyCountWindow() = default;

void NotifyCountWindow::setCount(int count)
{
    count_label->setText(QString::number(count));
}

QString NotifyCountWindow::countText() const
{
    return count_label->text();
}
