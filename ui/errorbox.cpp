// SPDX-License-Identifier: MIT
#include "errorbox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include <utility>

namespace lumask {

namespace {

// Built on first use, so a caller running during static initialisation finds it ready.
QString& StoredTitle() {
    static QString title;
    return title;
}

ErrorBoxHandler& StoredHandler() {
    static ErrorBoxHandler handler;
    return handler;
}

}  // namespace

QString ApplicationTitle(const QString& executablePath) {
    // Without a slash lastIndexOf gives -1, and the name starts at 0.
    QString name = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    // front() must not be called on an empty string, which a path ending in a slash or a name
    // starting with a dot leaves here.
    if (name.isEmpty()) return name;
    return name.front() + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    // Compared by character code: "Done!" stays, as "!" is 33 and "." is 46, while "abc" becomes
    // "abc.".
    if (message.isEmpty() || message.back().unicode() <= u'.') return message;
    return message + u'.';
}

void SetApplicationTitle(const QString& title) { StoredTitle() = title; }

QString CurrentApplicationTitle() {
    if (!StoredTitle().isEmpty()) return StoredTitle();
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    // A grab left in place would keep steering the pointer to the widget
    // that holds it, past the box.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();

    const QString title = CurrentApplicationTitle();
    const QString text = ErrorBoxText(message);
    // An empty std::function tests false, which selects the real box.
    if (StoredHandler()) {
        StoredHandler()(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    // Blocks input to all the program's windows, also when parent is null.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void SetErrorBoxHandler(ErrorBoxHandler handler) { StoredHandler() = std::move(handler); }

}  // namespace lumask
