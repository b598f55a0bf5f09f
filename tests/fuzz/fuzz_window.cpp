// SPDX-License-Identifier: MIT
// The main window, offscreen, driven by any sequence of user actions: pointer
// moves, presses and releases of each button with any others held and any
// modifier keys, clicks on the toggles, the push buttons, the check boxes
// and the field's arrows, typed keys, pasted text, and paints.
//
// Checked after every action: at most one toggle is down, CornerCount lies
// within 0 .. PointCapacity, every error reported is "Range check error" or
// "Integer overflow" (extreme positions can raise them, nothing else may
// fail), and a points file that changed is whole. At the end one more paint
// must save exactly the listed result.
//
// Each action is one byte of kind followed by its operands; see Run().
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "errorbox.h"
#include "files.h"
#include "flush_events.h"
#include "points_file.h"
#include "polygon.h"
#include "resultlist.h"
#include "runtime_dir.h"
#include "speedbutton.h"
#include "spinedit.h"
#include "test_window.h"
#include "uMain.h"

using namespace lumask;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int16_t Short() {
        const uint8_t low = Byte();
        return static_cast<int16_t>(low | Byte() << 8);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

Qt::KeyboardModifiers Modifiers(uint8_t bits) {
    Qt::KeyboardModifiers m;
    if (bits & 1) m |= Qt::ShiftModifier;
    if (bits & 2) m |= Qt::ControlModifier;
    if (bits & 4) m |= Qt::AltModifier;
    return m;
}

// Event timestamps in ms. A new run starts far from the last press, so that
// no double click spans two runs, and back at 0 long before int overflows.
int g_time = 0;

class Session {
public:
    Session() {
        if (!m_test.Exposed()) Fail("window not exposed");
        m_window = m_form->windowHandle();
        m_edit = m_form->seNItera->findChild<QLineEdit*>();
        g_time = g_time > 1'000'000'000 ? 0 : g_time + 10000;
        FlushEvents();
        CheckFile();
    }

    void Run(Input& in) {
        while (in.More()) {
            m_errorInAction = false;
            switch (in.Byte() % 10) {
                case 0: Move(Position(in), Modifiers(in.Byte())); break;
                case 1: {
                    static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
                    const Qt::MouseButton b = buttons[in.Byte() % 3];
                    const QPoint p = Position(in);
                    g_time += in.Byte();  // small steps make double clicks
                    PressOrRelease(b, p, Modifiers(in.Byte()));
                    break;
                }
                case 2: Click(in.Byte() & 1 ? static_cast<QWidget*>(m_form->btnNewMode) : m_form->btnEditMode); break;
                case 3: Click(m_form->cmdReset); break;
                case 4: Click(m_form->cmdLumask); break;
                case 5: Click(in.Byte() & 1 ? m_form->chkVertices : m_form->chkPolyline); break;
                case 6: ClickField(in.Byte() % 3); break;
                case 7: Type(in); break;
                case 8: Paste(in); break;
                case 9: FlushEvents(); break;
            }
            Check();
        }
        // Let go of every button, as a user finally does.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (m_held & b) PressOrRelease(b, m_last, {});
        FlushEvents();
        Check();
        FinalPaint();
    }

private:
    QPoint Position(Input& in) {
        const int16_t x = in.Short(), y = in.Short();
        // Mostly over the window, now and then anywhere the window system
        // can report (a captured pointer far outside).
        if (x & 1) return {x, y};
        return {(x >> 1) % 620, (y >> 1) % 600};
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::KeyboardModifiers mods) {
        m_last = p;
        const QPointF local(p);
        qt_handleMouseEvent(m_window, local, m_window->mapToGlobal(local), m_held, button, type, mods, ++g_time);
    }

    void Move(QPoint p, Qt::KeyboardModifiers mods) { Mouse(QEvent::MouseMove, Qt::NoButton, p, mods); }

    void PressOrRelease(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers mods) {
        if (m_last != p) Move(p, mods);
        const bool press = !(m_held & b);
        m_held.setFlag(b, press);
        Mouse(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, b, p, mods);
    }

    // A left click at p, whatever else is held.
    void ClickAt(QPoint p) {
        if (m_held & Qt::LeftButton) PressOrRelease(Qt::LeftButton, m_last, {});
        g_time += 1000;  // no double click with an earlier press
        PressOrRelease(Qt::LeftButton, p, {});
        PressOrRelease(Qt::LeftButton, p, {});
    }

    void Click(QWidget* w) { ClickAt(w->mapTo(m_form, w->rect().center())); }

    void ClickField(int where) {
        TSpinEdit* f = m_form->seNItera;
        const QRect r = where == 1 ? f->UpArrowRect() : where == 2 ? f->DownArrowRect() : m_edit->geometry();
        ClickAt(f->mapTo(m_form, r.center()));
    }

    void Key(int key, Qt::KeyboardModifiers mods, const QString& text) {
        qt_handleKeyEvent(m_window, QEvent::KeyPress, key, mods, text);
        qt_handleKeyEvent(m_window, QEvent::KeyRelease, key, mods, text);
    }

    // One key to whatever has the focus: a character, or an editing or
    // navigation key with any modifiers.
    void Type(Input& in) {
        const uint8_t c = in.Byte();
        const Qt::KeyboardModifiers mods = Modifiers(in.Byte());
        static const struct {
            int key;
            const char* text;
        } special[] = {{Qt::Key_Up, ""},        {Qt::Key_Down, ""},    {Qt::Key_Left, ""},  {Qt::Key_Right, ""},
                       {Qt::Key_Backspace, "\b"}, {Qt::Key_Delete, "\x7f"}, {Qt::Key_Home, ""}, {Qt::Key_End, ""},
                       {Qt::Key_Tab, "\t"},     {Qt::Key_Backtab, ""}, {Qt::Key_Return, "\r"}, {Qt::Key_Enter, "\r"},
                       {Qt::Key_Space, " "},    {Qt::Key_Escape, "\x1b"}, {Qt::Key_A, "a"}, {Qt::Key_C, "c"},
                       {Qt::Key_X, "x"},        {Qt::Key_V, "v"},      {Qt::Key_Z, "z"},    {Qt::Key_Y, "y"}};
        if (c >= 0x80) {
            const auto& s = special[(c - 0x80) % std::size(special)];
            // With Ctrl a letter is a control character: select all, copy,
            // cut, paste, undo, redo.
            QString text = QString::fromLatin1(s.text);
            if ((mods & Qt::ControlModifier) && s.key >= Qt::Key_A && s.key <= Qt::Key_Z)
                text = QChar(s.key - Qt::Key_A + 1);
            Key(s.key, mods, text);
            return;
        }
        const QChar ch(c);
        const int key = c >= 'a' && c <= 'z' ? c - 'a' + Qt::Key_A : c >= 0x20 ? c : Qt::Key_unknown;
        Key(key, mods, QString(ch));
    }

    // Up to 4 characters onto the clipboard, then Ctrl+V: an odd byte is the
// low half of a 16-bit code, an even one a Latin-1 character.
    void Paste(Input& in) {
        QString text;
        for (int n = in.Byte() % 5; n > 0; --n) {
            const uint8_t low = in.Byte();
            text += QChar(char16_t(low & 1 ? low | in.Byte() << 8 : low));
        }
        QGuiApplication::clipboard()->setText(text);
        Key(Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    }

    void OnError(const QString& text) {
        m_errorInAction = true;
        if (text != "Range check error." && text != "Integer overflow.")
            Fail("unexpected error reported: " + text.toStdString());
    }

    void Check() {
        if (m_form->btnNewMode->Down() && m_form->btnEditMode->Down()) Fail("both toggles are down");
        if (CornerCount < 0 || CornerCount > PointCapacity) Fail("CornerCount " + std::to_string(CornerCount));
        CheckFile();
    }

    // Every save replaces the file, so a changed file has a new inode or
    // time; only then is it read.
    void CheckFile() {
        struct stat st {};
        if (stat(m_file.c_str(), &st) != 0) return;
        const auto id = std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size);
        if (id == m_fileId) return;
        m_fileId = id;
        const std::string text = ReadWholeFile(m_file);
        const auto lines = WholeLines(text);
        if (!lines || *lines < 2) Fail("the points file is not whole:\n" + text.substr(0, 200));
    }

    // One more paint: with two corners or more and no failure it saves the
    // list just made, line for line.
    void FinalPaint() {
        m_form->RequestRepaint();
        m_errorInAction = false;
        FlushEvents();
        if (m_errorInAction || CornerCount < 2) return;
        if (m_form->memoPoints.Count() != WorkCount) Fail("the list does not hold the result");
        if (ReadWholeFile(m_file) != m_form->memoPoints.Text())
            Fail("the points file does not hold the last refresh's " + std::to_string(WorkCount) + " lines");
    }

    bool m_errorInAction = false;
    TTestWindow m_test{[this](const QString&, const QString& text) { OnError(text); }};
    TfrmMain* m_form = &m_test.Form();
    QWindow* m_window = nullptr;
    QLineEdit* m_edit = nullptr;
    const fs::path m_file = m_test.Dir() / PointsFileName;
    std::tuple<ino_t, time_t, long, off_t> m_fileId{};
    Qt::MouseButtons m_held;
    QPoint m_last{-1, -1};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UseTestRuntimeDir();
    // Never destroyed: at exit Qt's own statics may already be gone.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    SetApplicationTitle("lumask2");
    TSpinEdit::SetBeepHandler([] {});
    // Fonts and styles load on first use and stay for the process; loading
    // them here keeps them out of the leak check of the first input.
    const uint8_t warmUp[] = {6, 0, 7, '5', 0, 9};
    Input in(warmUp, sizeof warmUp);
    Session().Run(in);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    Session session;
    session.Run(in);
    return 0;
}
