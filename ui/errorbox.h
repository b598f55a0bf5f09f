// SPDX-License-Identifier: MIT
// The error box: how a failed event handler is reported to the user.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace lumask {

// The application title derived from the executable: the file name without
// directory and without everything from its first "." on, every character
// after the first in lower case ("/x/LUMASK2.EXE" gives "Lumask2").
QString ApplicationTitle(const QString& executablePath);

// The message with a "." appended, unless it is empty or its last character's
// code is not above that of "." (so "abc." and "abc " stay as they are).
QString ErrorBoxText(const QString& message);

// The box's title: the one set, or while none is (or an empty one is), the
// title derived from the running executable's path.
void SetApplicationTitle(const QString& title);
QString CurrentApplicationTitle();

// Cancels any mouse grab in progress, then shows a modal box with the
// application title, the stop icon, ErrorBoxText(message) and one OK button,
// and returns when the user has dismissed it.
void ShowErrorBox(QWidget* parent, const QString& message);

// When set, ShowErrorBox calls this (after cancelling the grab) in place of
// the modal box, so that tests can watch reports without a blocking loop.
// An empty function restores the box.
using ErrorBoxHandler = std::function<void(const QString& title, const QString& text)>;
void SetErrorBoxHandler(ErrorBoxHandler handler);

}  // namespace lumask
