#pragma once

#include "ui/common/Twips.h"
#include "ui/common/WindowFonts.h"

#include <QLabel>
#include <QPushButton>

namespace quill {

// Small builders for the controls of the dialogs: named as designed, placed in
// twips, in the regular dialog font.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template <typename T>
T* placed(T* widget, const char* name, int left, int top, int width, int height)
{
    named(widget, name);
    widget->setFont(regularFont());
    placeTwips(widget, left, top, width, height);
    return widget;
}

// A one-line label takes a narrower face where the design's font would have
// fitted it; a wrapped one has room to break its lines instead.
inline QLabel* dialogLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height = 255)
{
    QLabel* label = placed(new QLabel(text, parent), name, left, top, width, height);
    narrowToFit(label, text, label->width());
    return label;
}

inline QLabel* wrappedLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    QLabel* label = placed(new QLabel(text, parent), name, left, top, width, height);
    label->setWordWrap(true);
    return label;
}

inline QPushButton* dialogButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width = 1215,
                                 int height = 375)
{
    QPushButton* button = placed(new QPushButton(text, parent), name, left, top, width, height);
    narrowToFit(button, text, button->width() - 8);
    return button;
}

} // namespace quill
