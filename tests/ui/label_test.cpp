// SPDX-License-Identifier: MIT
#include "label.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using lumask::TLabel;

namespace {

// A label keeps the pictures and widths of its last captions: whatever it
// shows must be what a label that never showed another caption shows.
class LabelFaces : public testing::Test {
protected:
    static QImage Picture(QWidget* label) {
        QImage image(label->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);  // what the label leaves unpainted shows
        label->render(&image);
        return image;
    }

    // The caption shown by `label` as a label made for it alone shows it.
    void ExpectLooksFresh(TLabel* label, const char* caption) {
        SCOPED_TRACE(caption);
        auto fresh = std::make_unique<TLabel>(QString::fromLatin1(caption), &window);
        EXPECT_EQ(label->text(), fresh->text());
        EXPECT_EQ(label->size(), fresh->size());
        EXPECT_TRUE(Picture(label) == Picture(fresh.get())) << "the kept picture differs from a fresh one";
    }

    QWidget window;
};

TEST_F(LabelFaces, ACaptionShownAgainLooksAsDrawnFresh) {
    auto* label = new TLabel("lblInfo1", &window);
    // Captions kept and shown again, of other widths ("x: 1", "x: 1000"),
    // and more than are kept, so that one of the same width ("x: 19")
    // takes the place of another ("x: 11").
    const char* steps[] = {"x: 1",  "x: 1000", "x: 1",  "x: 20, y: 30", "x: 1000", "dX: -40, dY: 20",
                           "x: 11", "x: 12",   "x: 13", "x: 14",        "x: 15",   "x: 16",
                           "x: 17", "x: 18",   "x: 19", "x: 1",         "x: 1000", "lblInfo1"};
    for (int i = 0; const char* caption : steps) {
        // Both ways of setting it, as the window sets a text formed on the
        // stack and a test a QString.
        if (i++ % 2)
            label->SetCaption(QLatin1StringView(caption));
        else
            label->SetCaption(QString::fromLatin1(caption));
        ExpectLooksFresh(label, caption);
    }
}

TEST_F(LabelFaces, ANewLookDrawsAndMeasuresKeptCaptionsAgain) {
    auto* label = new TLabel("x: 150, y: 300", &window);
    label->SetCaption("x: 160, y: 300");
    Picture(label);  // both captions kept now, drawn in the first font
    QFont larger = window.font();
    larger.setPointSize(larger.pointSize() * 2);
    window.setFont(larger);
    label->SetCaption("x: 150, y: 300");
    ExpectLooksFresh(label, "x: 150, y: 300");
    window.setPalette(QPalette(Qt::darkCyan));
    ExpectLooksFresh(label, "x: 150, y: 300");
    label->SetCaption("x: 160, y: 300");
    ExpectLooksFresh(label, "x: 160, y: 300");
}

}  // namespace
