#pragma once

#include "widgets/arranged_window.h"

#include <QVariantMap>

class QFrame;
class QLabel;
class QPropertyAnimation;
class QPushButton;

// One toast: icon, title, body and close button. It fades out after its
// display time and deletes itself.
class NotifyWindow : public ArrangedWindow
{
    Q_OBJECT
public:
    explicit NotifyWindow(NotifyManager* manager, QWidget* parent = nullptr);
    ~NotifyWindow() override;

    void setData(QVariantMap const& data);
    QVariantMap data() const;

    // The body as it fits into a label of label_size, text_size being what the
    // whole text takes on one line: cut to (capacity - 1) characters and "…"
    // when it has capacity characters or more. Used only for a body the
    // toast cannot show whole even at its tallest.
    static QString fitBody(QString const& text, QSize const& label_size, QSize const& text_size);

private:
    void handleVisibleChanged(bool visible);
    // As high as the wrapped title and body need, within the service's
    // tallest toast and never lower than its toast size.
    void growToFit();

    QVariantMap data_map;
    QFrame* background_frame = nullptr;
    QLabel* icon_label = nullptr;
    QLabel* title_label = nullptr;
    QLabel* body_label = nullptr;
    QPushButton* close_btn = nullptr;
};

// Counter of the toasts waiting in the service's queue; it pulses while shown.
class NotifyCountWindow : public ArrangedWindow
{
    Q_OBJECT
public:
    explicit NotifyCountWindow(NotifyManager* manager, QWidget* parent = nullptr);
    ~NotifyCountWindow() override;

    void setCount(int count);
    QString countText() const;

private:
    QLabel* icon_label = nullptr;
    QLabel* count_label = nullptr;
    QPropertyAnimation* pulse = nullptr;
};
