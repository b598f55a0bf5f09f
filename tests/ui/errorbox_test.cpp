// SPDX-License-Identifier: MIT
#include "errorbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <span>

namespace {

// Checks the title and text rules of the error box against tables of literal cases, then the way a
// report is made. The two rules are plain functions from string to string, so one table runner
// serves both. Reporting is tested once with a handler that takes the finished title and text, and
// once without one, when a real modal box opens and a timer has to read and close it. Title and
// handler are program-wide, so the fixture puts both back after each test. In a table row, guards
// says why the row is there and is printed when it fails.
struct TextCase {
    const char16_t* input;
    const char16_t* expected;
    const char* guards;
};

// Runs every row even after one fails, since EXPECT does not stop the loop. The strings are
// compared as UTF-8, so that a failure prints readable text.
void ExpectTable(std::span<const TextCase> cases, QString (*rule)(const QString&)) {
    for (const TextCase& c : cases) {
        const QString input = QString::fromUtf16(c.input);
        SCOPED_TRACE(testing::Message() << '"' << input.toStdString() << "\": " << c.guards);
        EXPECT_EQ(rule(input).toStdString(), QString::fromUtf16(c.expected).toStdString());
    }
}

// The directory goes first, then all from the first dot on: "/x/My.Tool.exe" gives "My.Tool.exe",
// then "My". That order is why the dot in "/a.b/Tool" does no harm.
TEST(ErrorBoxTitle, IsTheExecutablesNameInTitleCase) {
    const TextCase cases[] = {
        {u"/x/Lumask2.exe", u"Lumask2", "directory and extension go"},
        {u"LUMASK2.EXE", u"Lumask2", "all after the first character is lowered"},
        {u"lumask2", u"lumask2", "the first character keeps its case"},
        {u"/opt/tool/lUMASK2", u"lumask2", "a lower first character stays lower"},
        {u"/x/My.Tool.exe", u"My", "cut at the first dot, not the last"},
        {u"/a.b/Tool", u"Tool", "a dot in the directory does not count"},
        {u"/x/.hidden", u"", "a name starting with a dot gives an empty title"},
        {u"/x/\u00C9CRAN", u"\u00C9cran", "lower case beyond ASCII"},
    };
    ExpectTable(cases, lumask::ApplicationTitle);
}

// The rule compares the last character's code with that of the period: '-' is 0x2D, '.' is 0x2E
// and '/' is 0x2F, so these rows pin both sides of the border.
TEST(ErrorBoxText, AppendsAPeriodOnlyAfterCharactersAboveIt) {
    const TextCase cases[] = {
        {u"Integer overflow", u"Integer overflow.", "a letter at the end"},
        {u"Range check error", u"Range check error.", "the other core message"},
        {u"", u"", "empty stays empty"},
        {u"abc.", u"abc.", "already ends in a period"},
        {u"abc ", u"abc ", "a blank is below the period"},
        {u"abc-", u"abc-", "the character just below the period"},
        {u"abc/", u"abc/.", "the character just above the period"},
        {u"abc\"", u"abc\"", "a closing quote is below the period"},
        {u"Disk 1", u"Disk 1.", "digits are above the period"},
        {u"\u00E9", u"\u00E9.", "non-ASCII is above the period"},
    };
    ExpectTable(cases, lumask::ErrorBoxText);
}

class ErrorBoxReport : public testing::Test {
protected:
    void TearDown() override {
        // A handler set by a test refers to that test's local variables, so it must not outlive
        // the test. TearDown also runs after a failed ASSERT.
        lumask::SetErrorBoxHandler({});
        lumask::SetApplicationTitle(QString());
    }
};

TEST_F(ErrorBoxReport, TitleDefaultsToTheRunningExecutable) {
    EXPECT_EQ(lumask::CurrentApplicationTitle(),
              lumask::ApplicationTitle(QApplication::applicationFilePath()));
    lumask::SetApplicationTitle(QStringLiteral("Lumask2"));
    EXPECT_EQ(lumask::CurrentApplicationTitle(), "Lumask2");
    // A null title takes the set one away, and the title again follows from the executable's path.
    lumask::SetApplicationTitle(QString());
    EXPECT_EQ(lumask::CurrentApplicationTitle(),
              lumask::ApplicationTitle(QApplication::applicationFilePath()));
}

TEST_F(ErrorBoxReport, CancelsTheMouseGrabBeforeReporting) {
    QWidget window;
    window.show();
    window.grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), &window);
    // Starts as the window, not as null, so that the check below fails if the handler is never
    // called.
    QWidget* grabberSeen = &window;
    QString title, text;
    lumask::SetApplicationTitle(QStringLiteral("Lumask2"));
    lumask::SetErrorBoxHandler([&](const QString& t, const QString& m) {
        // Read inside the handler, because what counts is the grab at the moment of the report,
        // not after ShowErrorBox has returned.
        grabberSeen = QWidget::mouseGrabber();
        title = t;
        text = m;
    });
    lumask::ShowErrorBox(&window, QStringLiteral("Range check error"));
    EXPECT_EQ(grabberSeen, nullptr);
    EXPECT_EQ(title, "Lumask2");
    EXPECT_EQ(text, "Range check error.");
}

// What the box looked like while it was up, read by the timer that closes it.
struct SeenBox {
    // The starting values differ from those the test expects, so a member that was never filled in
    // cannot pass.
    bool found = false;
    bool isActiveModal = false;
    Qt::WindowModality modality = Qt::NonModal;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0;
};

TEST_F(ErrorBoxReport, ShowsAModalStopBoxWithOneOkButton) {
    QWidget window;
    window.show();
    lumask::SetApplicationTitle(QStringLiteral("Lumask2"));
    SeenBox seen;
    // Polls until the box is up, reads it and presses OK. Only a box that
    // never appears keeps it polling; the test would then hang, not pass.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // The list of top-level widgets also holds the test's own window and may hold hidden
            // ones.
            if (!box || !box->isVisible()) continue;
            seen.found = true;
            seen.isActiveModal = QApplication::activeModalWidget() == box;
            seen.modality = box->windowModality();
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            // Counted apart from standardButtons(), which would not tell of an extra button added
            // with a custom text.
            seen.buttonCount = box->buttons().size();
            poll.stop();
            box->button(QMessageBox::Ok)->click();
            return;
        }
    });
    // Must be started before ShowErrorBox, which returns only after the box is closed; the ticks
    // arrive through the event loop that runs while the box is up.
    poll.start(10);
    lumask::ShowErrorBox(&window, QStringLiteral("Integer overflow"));
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.isActiveModal);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_EQ(seen.title, "Lumask2");
    EXPECT_EQ(seen.text, "Integer overflow.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen.buttonCount, 1);
}

}  // namespace
