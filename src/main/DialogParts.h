/*
 * Builds a dialog control in one expression: dialogLabel and dialogButton create the widget and
 * pass it through placed(), which names it, sets its font, positions it and returns the same
 * pointer with its type kept.
 */
#pragma once

#include "main/Twips.h"
#include "main/WindowFonts.h"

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

inline QLabel* dialogLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height = 255)
{
    return placed(new QLabel(text, parent), name, left, top, width, height);
}

inline QPushButton* dialogButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width = 1215,
                                 int height = 375)
{
    QPushButton* button = placed(new QPushButton(text, parent), name, left, top, width, height);
    // Placement comes first because the width is read back from the placed button, not from the
    // parameter in twips; 8 of it are kept from the text.
    narrowToFit(button, text, button->width() - 8);
    return button;
}

} // namespace quill
